#pragma once
// A COM object of the program's own on one interface: it answers for that
// interface and those it derives from, and deletes itself when the last
// reference goes. One reference is the creator's.

#include <windows.h>

#include <atomic>
#include <initializer_list>

template <class TInterface>
class TComObject : public TInterface {
public:
    TComObject() = default;
    TComObject(const TComObject&) = delete;
    TComObject& operator=(const TComObject&) = delete;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG Left = --FReferences;
        if (Left == 0)
            delete this;
        return Left;
    }

protected:
    virtual ~TComObject() = default;

    // QueryInterface's answer where the object is each of Interfaces and
    // nothing else.
    HRESULT Offer(REFIID Iid, void** Object, std::initializer_list<IID> Interfaces)
    {
        if (!Object)
            return E_POINTER;
        for (const IID& Offered : Interfaces)
            if (IsEqualIID(Iid, Offered)) {
                *Object = static_cast<TInterface*>(this);
                AddRef();
                return S_OK;
            }
        *Object = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> FReferences{1};
};
