#pragma once
// Errors as values for the media stack: a result holds either a value or an Error.
#include <string>
#include <utility>

#include "temel/Beklenen.h"

namespace rtc {

enum class ErrorCode {
  EndOfStream,      // a remote track ended (connection closed or failed)
  InvalidArgument,  // malformed input from the caller or the peer
  LimitExceeded,    // input from the peer beyond a bound we keep (size, counts)
  InvalidState,     // the call does not fit the current state
  Internal,         // a library or the system failed
};

struct Error {
  ErrorCode code = ErrorCode::Internal;
  std::string message;
};

inline Error makeError(ErrorCode code, std::string message) { return Error{code, std::move(message)}; }

template <class T>
using Result = talvik::temel::Beklenen<T, Error>;

}  // namespace rtc
