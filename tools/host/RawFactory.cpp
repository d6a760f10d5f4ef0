/*
 * Loads a VST3 bundle's module binary directly with dlopen and copies its factory description into
 * a FactoryInfo. readRawFactory first checks that the bundle is a VST3 one. OpenModule then opens
 * the binary, calls ModuleEntry and hands out the factory from GetPluginFactory; its destructor
 * calls ModuleExit and closes the library, so everything read is copied into juce::String before
 * the module goes out of scope. Each class is read through IPluginFactory and then, where the
 * factory answers for them, the IPluginFactory2 and IPluginFactory3 records, each overwriting
 * fields of the one before.
 */
#include "tools/host/RawFactory.h"

#include "tools/host/PluginLoader.h"

// The warnings are silenced only around the SDK header, so the rest of the file is still checked
// for them.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wsign-conversion", "-Wextra-semi")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace zel::host
{
namespace
{
using namespace Steinberg;

template <size_t size>
juce::String fromChars (const char8 (&text)[size])
{
    // A fixed-size char8 field need not end in a zero; strnlen stops at the array's end, so a
    // field filled to its full size is read whole and not past it.
    return juce::String::fromUTF8 (text, static_cast<int> (strnlen (text, size)));
}

template <size_t size>
juce::String fromChars (const char16 (&text)[size])
{
    // The field is copied up to its first zero or its end, whichever comes first, into a
    // std::u16string whose c_str() is always terminated, because CharPointer_UTF16 reads until a
    // terminator.
    const std::u16string terminated (std::begin (text), std::find (std::begin (text), std::end (text), char16 {}));
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (terminated.c_str())));
}

juce::String toHex (const TUID id)
{
    // Each byte becomes two hex digits with no separators (group size 0), so a 16-byte ID gives 32
    // characters.
    return juce::String::toHexString (id, sizeof (TUID), 0).toUpperCase();
}

// Queries an interface by its inline ID, so that no IID definitions need linking.
template <typename Interface>
Interface* queryFactory (IPluginFactory& factory, const TUID iid)
{
    // Any result other than kResultOk gives nullptr, so a factory that lacks the interface is
    // treated as an older one, not as an error; a pointer returned here is released by
    // readRawFactory.
    void* result = nullptr;
    if (factory.queryInterface (iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

FactoryClass readClass (IPluginFactory& factory, IPluginFactory2* factory2, IPluginFactory3* factory3, int32 index)
{
    // Fields that no query fills keep their defaults: empty strings and zero flags and
    // cardinality.
    FactoryClass result;

    PClassInfo info;
    if (factory.getClassInfo (index, &info) == kResultOk)
    {
        result.category = fromChars (info.category);
        result.name = fromChars (info.name);
        result.classId = toHex (info.cid);
        result.cardinality = info.cardinality;
    }

    // The name from IPluginFactory2 replaces the one from PClassInfo, and this record adds
    // sub-categories and class flags, which the first record lacks.
    if (PClassInfo2 info2; factory2 != nullptr && factory2->getClassInfo2 (index, &info2) == kResultOk)
    {
        result.name = fromChars (info2.name);
        result.subCategories = fromChars (info2.subCategories);
        result.vendor = fromChars (info2.vendor);
        result.version = fromChars (info2.version);
        result.sdkVersion = fromChars (info2.sdkVersion);
        result.flags = info2.classFlags;
    }

    // The Unicode record wins for the four text fields it carries and leaves category,
    // sub-categories, class ID and flags as the earlier records set them.
    if (PClassInfoW infoW; factory3 != nullptr && factory3->getClassInfoUnicode (index, &infoW) == kResultOk)
    {
        result.name = fromChars (infoW.name);
        result.vendor = fromChars (infoW.vendor);
        result.version = fromChars (infoW.version);
        result.sdkVersion = fromChars (infoW.sdkVersion);
    }

    return result;
}

// The module stays entered and loaded exactly as long as this object lives.
class OpenModule
{
public:
    // RTLD_NOW resolves every symbol at load, so a binary with unresolved symbols fails here and
    // not in a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
    explicit OpenModule (const juce::File& binary)
        : handle (dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle == nullptr)
            return;

        using EntryFunction = bool (*) (void*);
        // A binary that lacks ModuleEntry, or whose ModuleEntry returns false, stays open but not
        // entered and then hands out no factory.
        if (auto* entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry")))
            entered = entry (handle);
    }

    ~OpenModule()
    {
        // ModuleExit runs only after a successful ModuleEntry, and before dlclose, so no module
        // code runs once the library is unmapped.
        if (entered)
        {
            using ExitFunction = bool (*)();
            if (auto* exitModule = reinterpret_cast<ExitFunction> (dlsym (handle, "ModuleExit")))
                exitModule();
        }

        if (handle != nullptr)
            dlclose (handle);
    }

    IPluginFactory* createFactory() const
    {
        using FactoryFunction = IPluginFactory* (*)();
        // The factory is only asked for once ModuleEntry has succeeded.
        auto* getFactory = entered ? reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory")) : nullptr;
        return getFactory != nullptr ? getFactory() : nullptr;
    }

    bool isOpen() const { return handle != nullptr; }
    bool isEntered() const { return entered; }

private:
    void* handle = nullptr;
    bool entered = false;

    JUCE_DECLARE_NON_COPYABLE (OpenModule)
};
} // namespace

juce::Result readRawFactory (const juce::File& bundle, FactoryInfo& info)
{
    PluginFormat format {};
    if (const auto checked = checkBundle (bundle, format); checked.failed())
        return checked;
    if (format != PluginFormat::vst3)
        return juce::Result::fail (bundle.getFullPathName() + " is not a VST3 bundle and has no VST3 factory");

    OpenModule module (findModuleBinary (bundle));
    if (! module.isOpen())
        return juce::Result::fail ("could not load the module binary of " + bundle.getFullPathName() + ": " + juce::String (dlerror()));
    if (! module.isEntered())
        return juce::Result::fail (bundle.getFullPathName() + " has no working VST3 ModuleEntry");

    auto* factory = module.createFactory();
    if (factory == nullptr)
        return juce::Result::fail (bundle.getFullPathName() + " has no VST3 plug-in factory");

    // info is cleared only once a factory exists, so every earlier failure leaves the caller's
    // info as it was.
    info = {};
    if (PFactoryInfo factoryInfo; factory->getFactoryInfo (&factoryInfo) == kResultOk)
    {
        info.vendor = fromChars (factoryInfo.vendor);
        info.url = fromChars (factoryInfo.url);
        info.email = fromChars (factoryInfo.email);
        info.flags = factoryInfo.flags;
    }

    auto* factory2 = queryFactory<IPluginFactory2> (*factory, IPluginFactory2_iid);
    auto* factory3 = queryFactory<IPluginFactory3> (*factory, IPluginFactory3_iid);

    for (int32 i = 0; i < factory->countClasses(); ++i)
        info.classes.push_back (readClass (*factory, factory2, factory3, i));

    if (factory3 != nullptr)
        factory3->release();
    if (factory2 != nullptr)
        factory2->release();
    // The interfaces are released in reverse order of querying, with the factory last, all before
    // the module's destructor runs ModuleExit and dlclose at return.
    factory->release();

    return juce::Result::ok();
}
} // namespace zel::host
