// A stream's handle as the system door gives it: for the streams themselves and for tests
// that make a stream of a handle of their own (a pipe's end, say). The layers above streams
// never include this.
#pragma once

#include "platform/system.h"
#include "stream/file_stream.h"

#include <memory>

namespace missionfix {

struct THandleStream::SystemHandle {
    platform::Handle handle;
};

inline std::unique_ptr<THandleStream::SystemHandle> systemHandle(platform::Handle handle) {
    return std::make_unique<THandleStream::SystemHandle>(THandleStream::SystemHandle{handle});
}

} // namespace missionfix
