/*
 * Carries transfers from being sent to having a result, on one curl multi handle moved along by
 * repeated Perform calls. Start reads a local file on the spot and puts anything else in a waiting
 * line; once the library is ready the line is opened, added to the multi handle and kept in a map
 * by curl handle until curl reports it done. The multi handle is made on first need, and a
 * non-null one also means that api_ is set. Transfers are held by plain pointer, so one that still
 * waits or runs must be stopped before it is destroyed.
 */
#include "platform/net/transfer_set.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <stdexcept>

#include "platform/engine/log.hpp"
#include "platform/net/transfer.hpp"

namespace bm::net::detail {

TransferSet::TransferSet(std::shared_ptr<CurlLibrary> library) : library_(std::move(library)) {
  if (!library_) throw std::invalid_argument("HTTP transfers need a libcurl");
}

// Every easy handle has to leave the multi handle before that is cleaned up, hence FailAll first.
TransferSet::~TransferSet() {
  FailAll("HTTP client closed");
  if (multi_ != nullptr) api_->multi_cleanup(multi_);
}

const CurlApi* TransferSet::Library() {
  if (multi_ != nullptr) return api_;
  const CurlApi* api = library_->Api();
  if (api == nullptr) {
    if (library_->TakeFailureReport()) {
      log::Error("HTTP is unavailable, the game plays offline: {}", library_->Error());
    }
    // Still loading is not a failure: the line is kept and the next step asks again.
    if (library_->Failed()) FailAll(fmt::format("HTTP is unavailable: {}", library_->Error()));
    return nullptr;
  }
  CURLM* multi = api->multi_init();
  if (multi == nullptr) {
    FailAll("cannot create the HTTP transfer set");
    return nullptr;
  }
  api_ = api;
  multi_ = multi;
  return api_;
}

void TransferSet::Start(Transfer& transfer) {
  if (!closedReason_.empty()) {
    transfer.Fail(closedReason_);
    return;
  }
  if (transfer.IsLocalFile()) {
    transfer.ReadLocalFile();
    return;
  }
  library_->LoadOnDemand();
  if (CurlLibrary::SendWaitsForLibrary()) library_->WaitUntilSettled();
  waiting_.push_back(&transfer);
  LaunchWaiting();
}

void TransferSet::LaunchWaiting() {
  if (waiting_.empty() || Library() == nullptr) return;  // in line, or failed with everything that waits
  // In the order they were sent.
  std::vector<Transfer*> ready;
  // Emptied before launching, so a transfer that fails to open leaves the line instead of being
  // tried again at each step.
  ready.swap(waiting_);
  for (Transfer* transfer : ready) Launch(*transfer);
}

void TransferSet::Launch(Transfer& transfer) {
  if (!transfer.Open(*api_)) return;
  const CURLMcode code = api_->multi_add_handle(multi_, transfer.Handle());
  if (code != CURLM_OK) {
    transfer.Fail(fmt::format("cannot start the transfer: {}", api_->multi_strerror(code)));
    return;
  }
  active_[transfer.Handle()] = &transfer;
}

void TransferSet::Stop(Transfer& transfer) {
  const auto queued = std::find(waiting_.begin(), waiting_.end(), &transfer);
  if (queued != waiting_.end()) {
    waiting_.erase(queued);
    return;
  }
  // A transfer that was never opened has a null handle, which is no key here, so api_ is not
  // touched before it is set.
  if (active_.erase(transfer.Handle()) == 0) return;
  api_->multi_remove_handle(multi_, transfer.Handle());
}

void TransferSet::Perform() {
  LaunchWaiting();
  if (active_.empty()) return;
  int running = 0;
  const CURLMcode code = api_->multi_perform(multi_, &running);
  if (code != CURLM_OK) {
    const std::string reason = fmt::format("HTTP transfer error: {}", api_->multi_strerror(code));
    log::Error("{}", reason);
    FailAll(reason);
    return;
  }
  int queued = 0;
  while (CURLMsg* message = api_->multi_info_read(multi_, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // The message dies with the handle's removal: read it first.
    CURL* easy = message->easy_handle;
    const CURLcode result = message->data.result;
    const auto it = active_.find(easy);
    if (it == active_.end()) continue;
    Transfer* transfer = it->second;
    active_.erase(it);
    api_->multi_remove_handle(multi_, easy);
    transfer->Finish(result);
  }
}

void TransferSet::Close(const std::string& reason) {
  // An empty closedReason_ means open, so an empty reason needs a text of its own.
  closedReason_ = reason.empty() ? std::string("HTTP client closed") : reason;
  FailAll(closedReason_);
}

void TransferSet::FailAll(const std::string& reason) {
  // Gathered in a separate list because Stop erases from active_, which would break a loop running
  // over it.
  std::vector<Transfer*> pending = std::move(waiting_);
  waiting_.clear();
  for (const auto& [easy, transfer] : active_) pending.push_back(transfer);
  for (Transfer* transfer : pending) {
    Stop(*transfer);
    transfer->Fail(reason);
  }
}

}  // namespace bm::net::detail
