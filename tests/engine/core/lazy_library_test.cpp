#include "engine/core/lazy_library.h"

#include <gtest/gtest.h>

#include "engine/media/mixer.h"
#include "engine/scenes/image_library.h"
#include "platform/curl_api.h"
#include "platform/mosquitto_api.h"

namespace alefba {
namespace {

TEST(LazyLibraryTest, TheFirstNameThatOpensServesAndAMissingOneSaysWhy) {
  LazyLibrary missing({"libalefba-nothing.so.0"});
  EXPECT_FALSE(missing.Open());
  EXPECT_EQ(missing.Find("cos"), nullptr);
  EXPECT_NE(missing.Error().find("libalefba-nothing"), std::string::npos) << missing.Error();

  LazyLibrary math({"libalefba-nothing.so.0", "libm.so.6"});
  double (*cosine)(double) = nullptr;
  ASSERT_TRUE(Bind(math, "cos", &cosine)) << math.Error();
  EXPECT_DOUBLE_EQ(cosine(0), 1);
  int (*absent)() = nullptr;
  EXPECT_FALSE(Bind(math, "alefba_no_such_function", &absent));
}

// The libraries the package depends on are opened, with every function the game calls.
TEST(LazyLibraryTest, SoundAndTheWebOpenWithEveryFunction) {
  std::string why;
  ASSERT_NE(Mixer(&why), nullptr) << why;
  CURL* easy = Curl().easy_init();
  ASSERT_NE(easy, nullptr) << "libcurl did not open";
  EXPECT_EQ(Curl().easy_setopt(easy, CURLOPT_URL, "http://127.0.0.1:1/"), CURLE_OK);
  Curl().easy_cleanup(easy);
}

TEST(LazyLibraryTest, PushMessagesOpenWithEveryFunction) {
  std::string why;
  const MosquittoApi* api = Mosquitto(&why);
  ASSERT_NE(api, nullptr) << why;
  EXPECT_EQ(Mosquitto(), api) << "opened and initialised once";
  // Made and freed: the library was initialised when it opened.
  mosquitto* client = api->new_client("alefba-lazy-test", true, nullptr);
  ASSERT_NE(client, nullptr);
  api->destroy(client);
  EXPECT_STREQ(api->connack_string(5), "Connection Refused: not authorised.");
}

// Only downloaded pictures, SVGs that were not cooked and screenshots need SDL_image.
TEST(LazyLibraryTest, SdlImageOpensWithEveryFunction) {
  std::string why;
  EXPECT_NE(Images(&why), nullptr) << why;
}

}  // namespace
}  // namespace alefba
