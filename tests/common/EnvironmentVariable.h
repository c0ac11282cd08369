// An environment variable set (or removed) for the length of a scope, for tests of what the
// process finds in its environment: the proxy a session goes through, a tool on the PATH.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class TEnvironmentVariable {
public:
    // Sets the variable to the value; nullopt removes it.
    TEnvironmentVariable(std::string name, const std::optional<std::string>& value) : FName(std::move(name)) {
        if (const char* old = std::getenv(FName.c_str()))
            FOld = old;
        Put(value);
    }
    ~TEnvironmentVariable() { Put(FOld); }
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

private:
    void Put(const std::optional<std::string>& value) const {
        if (value)
            setenv(FName.c_str(), value->c_str(), 1);
        else
            unsetenv(FName.c_str());
    }

    std::string FName;
    std::optional<std::string> FOld;
};

} // namespace testsupport
