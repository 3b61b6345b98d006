#pragma once
// Driving requests the way the main loop does: one Poll() per frame until done.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/net/http_client.hpp"
#include "platform/net/http_request.hpp"
#include "support/temp_folder.hpp"

namespace bm::net::test {

using bm::test::TempFolder;

// The wall-clock guard only keeps a broken client from hanging the suite.
inline bool RunFramesUntilDone(HttpClient& client, const HttpRequest& request,
                               std::chrono::seconds guard = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!request.IsDone()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    client.Poll();
  }
  return true;
}

// The feed request: GET with "Content-Type: application/json", sent and awaited.
inline std::unique_ptr<HttpRequest> Fetch(HttpClient& client, const std::string& url) {
  auto request = client.Get(url);
  request->SetRequestHeader("Content-Type", "application/json");
  request->Send();
  RunFramesUntilDone(client, *request);
  return request;
}

// The repository's bundled feeds folder.
inline std::filesystem::path BundledFeeds() { return std::filesystem::path(BM_SOURCE_DIR) / "feeds"; }

}  // namespace bm::net::test
