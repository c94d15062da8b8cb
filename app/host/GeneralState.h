// What the General library keeps while its state is open: the time it opened and its URL requests.
#pragma once

#include "app/host/UrlRequests.h"

#include "platform/executor/Executor.h"

#include <chrono>
#include <memory>

struct lua_State;

namespace pelisca {

// Shared with the URL completions, which may outlive the state.
struct UrlDelivery {
    lua_State* mainState = nullptr;
    std::shared_ptr<platform::Executor> mainThread;
    bool open = true;  // main thread only
};

struct GeneralState {
    std::chrono::steady_clock::time_point openedAt;
    bool debugMenu = false;
    std::shared_ptr<UrlDelivery> delivery;
    // Made with the first asynchronous request.
    std::unique_ptr<UrlRequestWorker> worker;
};

// Pushes the library's state as a userdata that ends the requests when the state closes.
GeneralState& PushGeneralState(lua_State* L);
// The state held by the calling General function.
GeneralState& GeneralStateOf(lua_State* L);

// openURLAsync(host, path, callback) and openURL(host, port, path).
int OpenUrlAsync(lua_State* L);
int OpenUrl(lua_State* L);

}
