#pragma once
// Owners for the system's handles and COM objects, so that every release
// happens once, on every path.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <string>
#include <utility>

#include "uSysUtils.h"

// The program's 16-bit strings and the system's wide strings are the same
// code units on Windows.
inline const wchar_t* W(const String& Text) { return reinterpret_cast<const wchar_t*>(Text.c_str()); }
inline String FromW(const wchar_t* Text) { return Text ? String(reinterpret_cast<const char16_t*>(Text)) : String(); }

template <typename THandle, BOOL(WINAPI* Release)(THandle)>
class TWinHandle {
public:
    TWinHandle() = default;
    explicit TWinHandle(THandle Handle) : FHandle(Handle) {}
    TWinHandle(const TWinHandle&) = delete;
    TWinHandle& operator=(const TWinHandle&) = delete;
    ~TWinHandle() { Reset(); }

    THandle Get() const { return FHandle; }
    explicit operator bool() const { return FHandle != nullptr; }
    void Swap(TWinHandle& Other) noexcept { std::swap(FHandle, Other.FHandle); }
    void Reset(THandle Handle = nullptr)
    {
        if (FHandle)
            Release(FHandle);
        FHandle = Handle;
    }

private:
    THandle FHandle = nullptr;
};

inline BOOL WINAPI DeleteFont(HFONT Font) { return DeleteObject(Font); }
inline BOOL WINAPI DestroyImageList(HIMAGELIST List) { return ImageList_Destroy(List); }

using TFontHandle = TWinHandle<HFONT, DeleteFont>;
using TIconHandle = TWinHandle<HICON, DestroyIcon>;
using TImageListHandle = TWinHandle<HIMAGELIST, DestroyImageList>;

// A COM interface pointer that releases what it holds.
template <typename T>
class TComPtr {
public:
    TComPtr() = default;
    TComPtr(TComPtr&& Other) noexcept : FPtr(Other.FPtr) { Other.FPtr = nullptr; }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    ~TComPtr() { Reset(); }

    T* Get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }
    // For calls that hand out a new reference.
    T** Put()
    {
        Reset();
        return &FPtr;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    void Swap(TComPtr& Other) noexcept { std::swap(FPtr, Other.FPtr); }
    void Reset()
    {
        if (FPtr)
            FPtr->Release();
        FPtr = nullptr;
    }

private:
    T* FPtr = nullptr;
};

// Memory the shell hands out with CoTaskMemAlloc.
template <typename T>
class TCoTaskMem {
public:
    TCoTaskMem() = default;
    TCoTaskMem(const TCoTaskMem&) = delete;
    TCoTaskMem& operator=(const TCoTaskMem&) = delete;
    ~TCoTaskMem() { CoTaskMemFree(FPtr); }

    T Get() const { return FPtr; }
    T* Put()
    {
        CoTaskMemFree(FPtr);
        FPtr = nullptr;
        return &FPtr;
    }

private:
    T FPtr = nullptr;
};
