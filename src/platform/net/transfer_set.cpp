#include "platform/net/transfer_set.hpp"

#include <fmt/core.h>

#include <stdexcept>
#include <vector>

#include "platform/engine/log.hpp"
#include "platform/net/transfer.hpp"

namespace bm::net::detail {
namespace {

// libcurl wants one global set-up before any handle; it is kept for the whole process.
void InitCurlOnce() {
  static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (result != CURLE_OK) {
    throw std::runtime_error(fmt::format("cannot start libcurl: {}", curl_easy_strerror(result)));
  }
}

}  // namespace

TransferSet::TransferSet() {
  InitCurlOnce();
  multi_ = curl_multi_init();
  if (multi_ == nullptr) throw std::runtime_error("cannot create the HTTP transfer set");
}

TransferSet::~TransferSet() {
  FailAll("HTTP client closed");
  curl_multi_cleanup(multi_);
}

void TransferSet::Start(Transfer& transfer) {
  if (!closedReason_.empty()) {
    transfer.Fail(closedReason_);
    return;
  }
  const CURLMcode code = curl_multi_add_handle(multi_, transfer.Handle());
  if (code != CURLM_OK) {
    transfer.Fail(fmt::format("cannot start the transfer: {}", curl_multi_strerror(code)));
    return;
  }
  active_[transfer.Handle()] = &transfer;
}

void TransferSet::Stop(Transfer& transfer) {
  if (active_.erase(transfer.Handle()) == 0) return;
  curl_multi_remove_handle(multi_, transfer.Handle());
}

void TransferSet::Perform() {
  if (active_.empty()) return;
  int running = 0;
  const CURLMcode code = curl_multi_perform(multi_, &running);
  if (code != CURLM_OK) {
    const std::string reason = fmt::format("HTTP transfer error: {}", curl_multi_strerror(code));
    log::Error("{}", reason);
    FailAll(reason);
    return;
  }
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message dies with the handle's removal: read it first.
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    const auto it = active_.find(easy);
    if (it == active_.end()) continue;
    Transfer* transfer = it->second;
    active_.erase(it);
    curl_multi_remove_handle(multi_, easy);
    transfer->Finish(result);
  }
}

void TransferSet::Close(const std::string& reason) {
  closedReason_ = reason.empty() ? std::string("HTTP client closed") : reason;
  FailAll(closedReason_);
}

void TransferSet::FailAll(const std::string& reason) {
  std::vector<Transfer*> pending;
  pending.reserve(active_.size());
  for (const auto& [easy, transfer] : active_) pending.push_back(transfer);
  for (Transfer* transfer : pending) {
    Stop(*transfer);
    transfer->Fail(reason);
  }
}

}  // namespace bm::net::detail
