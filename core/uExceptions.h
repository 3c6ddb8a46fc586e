#pragma once
// The stream errors. They are raised only by the stream layer and travel
// unchanged up to whoever shows them (the error box, the driver).

#include <stdexcept>

#include "uSysUtils.h"

class Exception : public std::runtime_error {
public:
    explicit Exception(const String& Msg) : std::runtime_error(StringToUtf8(Msg)), FMessage(Msg) {}
    const String& Message() const noexcept { return FMessage; }

private:
    String FMessage;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EReadError : public EStreamError {
public:
    EReadError() : EStreamError(u"Stream read error") {}
};

class EWriteError : public EStreamError {
public:
    EWriteError() : EStreamError(u"Stream write error") {}
};

class EFileStreamError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFOpenError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};

class EFCreateError : public EFileStreamError {
public:
    using EFileStreamError::EFileStreamError;
};
