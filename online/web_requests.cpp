#include "online/web_requests.h"

#include "platform/os_actions.h"

namespace alefba {

namespace {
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
  if (WebClient* web = engine.GetServices().web) return web->Get(url, kind, std::move(work));
  return std::make_shared<FailedRequest>(url, kind);
}

std::string FailureText(const WebResponse& response) {
  return response.error.empty() ? "HTTP " + std::to_string(response.status) : response.error;
}

Routine FetchImage(Engine& engine, std::string url, std::function<void(ImageRef)> onImage) {
  struct Decoded {
    ImageRef image;
    std::string why = "the picture was not decoded";
  };
  // A big picture is decoded off the frame, like every answer that takes long to read.
  auto decoded = std::make_shared<Decoded>();
  auto request = StartRequest(engine, url, RequestKind::Image, [decoded](const std::string& body) {
    decoded->image = AssetLibrary::ImageFromBytes(body, &decoded->why);
  });
  co_await RequestDone(request);
  const WebResponse& r = request->Response();
  if (r.failed) {
    engine.Error("Error: " + FailureText(r));
    co_return;
  }
  if (!decoded->image) {
    engine.Error("Error: " + decoded->why);
    co_return;
  }
  if (onImage) onImage(decoded->image);
}

Routine checkInternetConnection(Engine& engine, std::function<void(bool)> action) {
  auto request = StartRequest(engine, engine.GetServices().Setting("probe_address"), RequestKind::Text);
  co_await RequestDone(request);
  if (action) action(!request->Response().failed);
}

void _ShowAndroidToastMessage(Engine& engine, std::string message) {
  if (OsActions* os = engine.GetServices().os) os->ShowToast(message);
}

}  // namespace alefba
