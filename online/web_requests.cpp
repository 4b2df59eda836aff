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

std::shared_ptr<WebRequest> StartRequest(Engine& engine, const std::string& url, RequestKind kind) {
  if (WebClient* web = engine.GetServices().web) return web->Get(url, kind);
  return std::make_shared<FailedRequest>(url, kind);
}

Routine FetchImage(Engine& engine, std::string url, std::function<void(ImageRef)> onImage) {
  auto request = StartRequest(engine, url, RequestKind::Image);
  co_await RequestDone(request);
  const WebResponse& r = request->Response();
  if (r.failed) {
    engine.Error("Error: " + (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error));
    co_return;
  }
  std::string why;
  ImageRef image = AssetLibrary::ImageFromBytes(r.body, &why);
  if (!image) {
    engine.Error("Error: " + why);
    co_return;
  }
  if (onImage) onImage(image);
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
