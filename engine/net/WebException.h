#pragma once
#include <stdexcept>
#include <string>

#include "engine/core/Export.h"
#include "engine/net/BlockingRequest.h"

namespace Engine::Net {

// A failed transfer raised as an exception. Transport failures read "Error: <kind> (<detail>)";
// an HTTP error status reads "The remote server returned an error: (<status>) <reason>.".
class VORN_ENGINE_API WebException : public std::runtime_error {
public:
    WebException(RequestError status, const std::string& message);
    ~WebException() override;
    // The failure of a request that has failed.
    static WebException From(const BlockingRequest& request);
    RequestError Status() const { return status_; }

private:
    RequestError status_;
};

}  // namespace Engine::Net
