// libmosquitto's functions, from the library opened when first wanted (engine/core/lazy_library.h).
// It pulls in libssl and libcrypto; linked to the game, binding them held up its start by ~5 ms.
#pragma once

#include <mosquitto.h>

#include <string>

namespace alefba {

struct MosquittoApi {
  decltype(&mosquitto_new) new_client = nullptr;
  decltype(&mosquitto_destroy) destroy = nullptr;
  decltype(&mosquitto_username_pw_set) username_pw_set = nullptr;
  decltype(&mosquitto_connect_callback_set) connect_callback_set = nullptr;
  decltype(&mosquitto_subscribe_callback_set) subscribe_callback_set = nullptr;
  decltype(&mosquitto_message_callback_set) message_callback_set = nullptr;
  decltype(&mosquitto_disconnect_callback_set) disconnect_callback_set = nullptr;
  decltype(&mosquitto_connect_async) connect_async = nullptr;
  decltype(&mosquitto_reconnect_async) reconnect_async = nullptr;
  decltype(&mosquitto_loop) loop = nullptr;
  decltype(&mosquitto_disconnect) disconnect = nullptr;
  decltype(&mosquitto_subscribe) subscribe = nullptr;
  decltype(&mosquitto_connack_string) connack_string = nullptr;
};

// The library, opened and initialised (mosquitto_lib_init) on the first call, on the calling
// thread; nullptr when the library or one of its functions is missing, which *error then says.
const MosquittoApi* Mosquitto(std::string* error = nullptr);

}  // namespace alefba
