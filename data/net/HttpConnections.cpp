#include "data/net/HttpConnections.h"

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace {

thread_local HttpConnections* t_inForce = nullptr;

}  // namespace

struct HttpConnections::State {
    CURLSH* share = nullptr;
    // One mutex per kind of shared data, so a thread busy with name lookups does not hold up one
    // taking a connection.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<State*>(user)->locks[static_cast<std::size_t>(data)].lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<State*>(user)->locks[static_cast<std::size_t>(data)].unlock();
    }
};

HttpConnections::HttpConnections() : state_(std::make_unique<State>()) {
    state_->share = curl_share_init();
    if (!state_->share) return;  // requests then open their own connections
    curl_share_setopt(state_->share, CURLSHOPT_LOCKFUNC, &State::Lock);
    curl_share_setopt(state_->share, CURLSHOPT_UNLOCKFUNC, &State::Unlock);
    curl_share_setopt(state_->share, CURLSHOPT_USERDATA, state_.get());
    curl_share_setopt(state_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(state_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

// Every request that used the share has ended: its handles are cleaned up
// when each request returns.
HttpConnections::~HttpConnections() {
    if (state_->share) curl_share_cleanup(state_->share);
}

HttpConnections::Use::Use(HttpConnections& connections) : previous_(t_inForce) {
    if (!t_inForce) t_inForce = &connections;
}

HttpConnections::Use::~Use() {
    t_inForce = previous_;
}

CURLSH* HttpConnections::OfThisThread() {
    return t_inForce ? t_inForce->state_->share : nullptr;
}
