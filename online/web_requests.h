// The shared request helpers of the game's behaviours: start a GET and await it inside a step
// routine, the reachability probe, and the short on-screen notice.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/routine.h"
#include "engine/scenes/assets.h"
#include "platform/web_client.h"

namespace alefba {

// Starts a GET through the engine's web client; with no client the request is already failed.
// `work` runs on the body of a successful answer off the main thread (see BodyWork).
std::shared_ptr<WebRequest> StartRequest(Engine& engine, const std::string& url, RequestKind kind,
                                         BodyWork work = {});

// "HTTP 500", or the transport error, for a log line about a failed request.
std::string FailureText(const WebResponse& response);

// Awaits a request: `co_await RequestDone(request);` resumes once it has completed.
inline auto RequestDone(std::shared_ptr<WebRequest> request) {
  return Until([request] { return request->IsDone(); });
}

// The largest side a downloaded picture may have; its pixels are allocated before they are read.
inline constexpr int kMaxWebPictureSide = 4096;

// Decodes a downloaded picture: only the ordinary web formats (PNG, JPEG, GIF) whose header
// gives a size of at most kMaxWebPictureSide a side. Anything else (SVG, a size that would ask
// for gigabytes) is refused before the decoder sees it; nullptr with *why then.
ImageRef DecodeWebPicture(const std::string& bytes, std::string* why);

// Fetches a picture and hands it on decoded (off the frame, by DecodeWebPicture); a failed fetch or
// an answer that is no picture writes "Error: " and the reason to the error log and hands on
// nothing.
Routine FetchImage(Engine& engine, std::string url, std::function<void(ImageRef)> onImage);

// Fetches the probe address and calls `action` once: true when the fetch did not fail.
Routine checkInternetConnection(Engine& engine, std::function<void(bool)> action);

// A short notice drawn over the scene; the text is copied before it is handed on.
void _ShowAndroidToastMessage(Engine& engine, std::string message);

}  // namespace alefba
