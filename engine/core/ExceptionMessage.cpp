/*
 * Rethrows the stored exception so that the catch clauses can tell its type.
 */
#include "engine/core/ExceptionMessage.h"

namespace Engine {

std::string ExceptionMessage(const std::exception_ptr& e) {
    if (!e) return std::string();
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace Engine
