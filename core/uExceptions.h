#pragma once
// The stream errors. They are raised only by the stream layer and travel
// unchanged up to whoever shows them (the error box, the driver).

#include <exception>
#include <string>

#include "uSysUtils.h"

class Exception : public std::exception {
public:
    explicit Exception(const String& Msg) : FMessage(Msg), FWhat(StringToUtf8(ShownText(Msg))) {}
    const String& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FWhat.c_str(); }
    // Adds what else went wrong on the way, for whoever shows the error.
    void Append(const String& More)
    {
        FMessage += More;
        FWhat = StringToUtf8(ShownText(FMessage));
    }

private:
    String FMessage;
    std::string FWhat;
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
