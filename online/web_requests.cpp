/*
 * Starts GET requests for the behaviours' routines and turns downloaded bytes into pictures. A
 * routine starts a request, awaits its completion and then reads the response, and a missing web
 * client looks to it like any other failed fetch. For pictures, the size is read from the raw
 * header first, so the decoder gets only a known format of bounded size. The decoding travels with
 * the request as work on its body, and the routine picks up the result afterwards.
 */
#include "online/web_requests.h"

#include "platform/os_actions.h"

namespace alefba {

namespace {
// Done from the moment it is built, so a routine awaiting it goes straight on to its usual failure
// branch and callers need no null check.
class FailedRequest : public WebRequest {
 public:
  FailedRequest(std::string url, RequestKind kind) : url_(std::move(url)), kind_(kind) {
    response_.failed = true;
    response_.error = "no web client";
  }
  const std::string& Url() const override { return url_; }
  RequestKind Kind() const override { return kind_; }
  bool IsDone() const override { return true; }
  const WebResponse& Response() const override { return response_; }

 private:
  std::string url_;
  RequestKind kind_;
  WebResponse response_;
};
}  // namespace

std::shared_ptr<WebRequest> StartRequest(Engine& engine, const std::string& url, RequestKind kind,
                                         BodyWork work) {
  // Without a client `work` is dropped and never runs, so whatever it should have filled in keeps
  // its initial value.
  if (WebClient* web = engine.GetServices().web) return web->Get(url, kind, std::move(work));
  return std::make_shared<FailedRequest>(url, kind);
}

std::string FailureText(const WebResponse& response) {
  return response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
}

namespace {

// The three readers don't check bounds: the caller must have made sure that the bytes exist. The
// casts stop a byte of 0x80 or more from being sign-extended into the upper bits. The bytes 01 2C
// give 300 here and 11265 in Little16.
unsigned Big16(const std::string& b, size_t at) {
  return (static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]);
}
uint32_t Big32(const std::string& b, size_t at) {
  return (uint32_t(Big16(b, at)) << 16) | Big16(b, at + 2);
}
unsigned Little16(const std::string& b, size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

// The size a JPEG's frame header gives, from the markers before the first scan.
bool JpegSize(const std::string& b, uint32_t& width, uint32_t& height) {
  // Skips the two bytes FF D8, which the caller has already checked.
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return false;
    const unsigned marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // These markers stand alone with no length field, so reading one would take the next marker's
    // bytes for a length.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // a scan or the end before any frame
    const unsigned length = Big16(b, at + 2);
    // The length counts its own two bytes, so a smaller value is malformed.
    if (length < 2) return false;
    // C4, C8 and CC lie in the same range but don't start a frame, so their bytes must not be read
    // as a size.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Marker 2, length 2, precision 1, height 2 and width 2 make 9 bytes; the loop condition has
      // only secured 4.
      if (at + 9 > b.size()) return false;
      height = Big16(b, at + 5);
      width = Big16(b, at + 7);
      return true;
    }
    // The length leaves out the marker's two bytes: a segment at 2 with length 16 puts the next
    // marker at 20.
    at += 2 + length;
  }
  return false;
}

}  // namespace

ImageRef DecodeWebPicture(const std::string& bytes, std::string* why) {
  auto refuse = [why](const std::string& reason) -> ImageRef {
    if (why) *why = reason;
    return nullptr;
  };
  uint32_t width = 0, height = 0;
  // Decoded as the format its header names: the guessing decoder takes any text with "<svg" in
  // it for an SVG.
  const char* type = nullptr;
  // 24 bytes cover the 8-byte signature, the chunk's length and name (4 each), and the width and
  // height at 16 and 20.
  if (bytes.size() >= 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
      bytes.compare(12, 4, "IHDR") == 0) {
    width = Big32(bytes, 16);
    height = Big32(bytes, 20);
    type = "PNG";
  } else if (bytes.size() >= 10 &&
             (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0)) {
    width = Little16(bytes, 6);
    height = Little16(bytes, 8);
    type = "GIF";
  } else if (bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
             static_cast<unsigned char>(bytes[1]) == 0xD8) {
    if (!JpegSize(bytes, width, height))
      return refuse("not a picture: a JPEG without a readable size");
    type = "JPG";
  } else {
    return refuse("not a picture of a web format (PNG, JPEG or GIF)");
  }
  // Checked before decoding because the header's numbers alone decide how much memory the pixels
  // take. A side of 4096 passes, 4097 is refused.
  if ((width == 0 || height == 0 || width > kMaxWebPictureSide || height > kMaxWebPictureSide))
    return refuse("not a picture to show: " + std::to_string(width) + "x" + std::to_string(height) +
                  " pixels (at most " + std::to_string(kMaxWebPictureSide) + " a side)");
  return AssetLibrary::ImageFromBytes(bytes, why, type);
}

// The address is taken by value because the routine outlives the call that started it; `engine` is
// a reference and must outlive the routine.
Routine FetchImage(Engine& engine, std::string url, std::function<void(ImageRef)> onImage) {
  struct Decoded {
    ImageRef image;
    std::string why = "the picture was not decoded";
  };
  // A big picture is decoded off the frame, like every answer that takes long to read.
  auto decoded = std::make_shared<Decoded>();
  // The work holds its own share of `decoded`, so the result stays valid whichever of routine and
  // work ends last. The routine reads it only once the request is done, which relies on the work
  // having finished by then.
  auto request = StartRequest(engine, url, RequestKind::Image, [decoded](const std::string& body) {
    decoded->image = DecodeWebPicture(body, &decoded->why);
  });
  co_await RequestDone(request);
  const WebResponse& r = request->Response();
  if (r.failed) {
    engine.Error("Error: " + FailureText(r));
    co_return;
  }
  // If the work never ran, the initial text of `why` is what gets logged.
  if (!decoded->image) {
    engine.Error("Error: " + decoded->why);
    co_return;
  }
  if (onImage) onImage(decoded->image);
}

Routine checkInternetConnection(Engine& engine, std::function<void(bool)> action) {
  auto request =
      StartRequest(engine, engine.GetServices().Setting("probe_address"), RequestKind::Text);
  co_await RequestDone(request);
  // Neither the status nor the body is looked at here; `failed` alone decides.
  if (action) action(!request->Response().failed);
}

void _ShowAndroidToastMessage(Engine& engine, std::string message) {
  if (OsActions* os = engine.GetServices().os) os->ShowToast(message);
}

}  // namespace alefba
