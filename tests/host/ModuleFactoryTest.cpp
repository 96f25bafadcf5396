/*
 * Opens the built VST3 module the way a Linux host does, through dlopen and the module's exported
 * entry points, and checks what its plug-in factory reports. The fixture enters the module and
 * takes the factory in SetUp. In TearDown it releases the factory, calls ModuleExit and closes the
 * library, in that order. The tests read class information through all three factory interfaces,
 * check that the component names the controller class, and check the component's single factory
 * program.
 */
#include "HostSupport.h"

#include <juce_core/juce_core.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wshadow", "-Wunused-parameter")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <dlfcn.h>

namespace
{
using namespace Steinberg;
using ClassId = std::array<unsigned char, 16>;

/** Four 32-bit words, each stored most significant byte first; text words are four characters. */
ClassId classIdFromWords (juce::uint32 word1, juce::uint32 word2, const char* word3, const char* word4)
{
    // A word of 0x12345678 becomes the bytes 12 34 56 78. Text words contribute their first four
    // characters unchanged, so each must have at least four.
    ClassId id {};
    for (int i = 0; i < 4; ++i)
    {
        id[(size_t) i] = (unsigned char) (word1 >> (24 - 8 * i));
        id[(size_t) (4 + i)] = (unsigned char) (word2 >> (24 - 8 * i));
        id[(size_t) (8 + i)] = (unsigned char) word3[i];
        id[(size_t) (12 + i)] = (unsigned char) word4[i];
    }
    return id;
}

// Copies the 16 bytes of a TUID into a ClassId, so ids can be compared with ==.
ClassId toClassId (const TUID tuid)
{
    ClassId id {};
    std::memcpy (id.data(), tuid, id.size());
    return id;
}

juce::String fromUtf16 (const char16* text)
{
    // Reads up to the terminating zero; the cast changes only the pointer type, to the framework's
    // UTF-16 character type.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

struct ExpectedClass
{
    const char* category;
    ClassId id;
};

// Follows the factory's class index: the component is at 0 and the controller at 1.
const ExpectedClass expectedClasses[] = {
    { "Audio Module Class", classIdFromWords (0xABCDEF01, 0x9182FAEB, "Wdmr", "Qndl") },
    { "Component Controller Class", classIdFromWords (0xABCDEF01, 0x1234ABCD, "Wdmr", "Qndl") },
};

/** The module opened the way a VST3 host opens it on Linux: dlopen, ModuleEntry, GetPluginFactory. */
struct ModuleFactory : ::testing::Test
{
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here and dlerror
        // gives the message. RTLD_LOCAL keeps the module's symbols out of the global namespace.
        handle = dlopen (quendle::testing::builtModule().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << dlerror();

        auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
        // Kept as a member so that TearDown can call it.
        moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
        auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (handle, "GetPluginFactory"));
        ASSERT_NE (moduleEntry, nullptr);
        ASSERT_NE (moduleExit, nullptr);
        ASSERT_NE (getFactory, nullptr);

        // ModuleEntry is given the library handle. entered records that it succeeded, so
        // ModuleExit is called only after a successful entry.
        ASSERT_TRUE (moduleEntry (handle));
        entered = true;
        factory = getFactory();
        ASSERT_NE (factory, nullptr);
    }

    // The factory is released while the module is still entered and loaded; dlclose comes last
    // because the factory's code lives in the library.
    void TearDown() override
    {
        if (factory != nullptr)
            factory->release();
        if (entered)
        {
            EXPECT_TRUE (moduleExit());
        }
        if (handle != nullptr)
            dlclose (handle);
    }

    // Asks the factory for a newer interface. On success the caller holds a reference it must
    // release; on failure the result is nullptr.
    template <typename Interface>
    Interface* query()
    {
        void* result = nullptr;
        if (factory->queryInterface (Interface::iid, &result) != kResultOk)
            return nullptr;
        return static_cast<Interface*> (result);
    }

    void* handle = nullptr;
    bool (*moduleExit)() = nullptr;
    bool entered = false;
    IPluginFactory* factory = nullptr;
};

TEST_F (ModuleFactory, reportsTheVendorWithUnicodeClassInfo)
{
    PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Wendmoor");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16);
    EXPECT_EQ (factory->countClasses(), 2);
}

TEST_F (ModuleFactory, listsTheComponentThenTheControllerWithTheirIdentity)
{
    auto* factory2 = query<IPluginFactory2>();
    auto* factory3 = query<IPluginFactory3>();
    // Both newer interfaces must be present; the references they hold are released at the end.
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);
    ASSERT_EQ (factory->countClasses(), 2);

    for (int index = 0; index < 2; ++index)
    {
        const auto& expected = expectedClasses[index];
        SCOPED_TRACE (expected.category);

        // The same identity must come back through the basic, the extended and the Unicode class
        // info, so all three are checked for each index.
        PClassInfo basic;
        ASSERT_EQ (factory->getClassInfo (index, &basic), kResultOk);
        EXPECT_EQ (toClassId (basic.cid), expected.id);
        EXPECT_EQ (basic.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (basic.category, expected.category);
        EXPECT_STREQ (basic.name, "Quendle");

        PClassInfo2 info2;
        ASSERT_EQ (factory2->getClassInfo2 (index, &info2), kResultOk);
        EXPECT_EQ (toClassId (info2.cid), expected.id);
        EXPECT_EQ (info2.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (info2.category, expected.category);
        EXPECT_STREQ (info2.name, "Quendle");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, "Fx|Dynamics");
        EXPECT_STREQ (info2.vendor, "Wendmoor");
        EXPECT_STREQ (info2.version, "1.0.2");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.8.0");

        // The Unicode info holds name, vendor and versions as UTF-16, which are compared after
        // conversion; category and subcategories stay narrow strings.
        PClassInfoW wide;
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &wide), kResultOk);
        EXPECT_EQ (toClassId (wide.cid), expected.id);
        EXPECT_EQ (wide.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (wide.category, expected.category);
        EXPECT_EQ (fromUtf16 (wide.name), "Quendle");
        EXPECT_EQ (wide.classFlags, 0u);
        EXPECT_STREQ (wide.subCategories, "Fx|Dynamics");
        EXPECT_EQ (fromUtf16 (wide.vendor), "Wendmoor");
        EXPECT_EQ (fromUtf16 (wide.version), "1.0.2");
        EXPECT_EQ (fromUtf16 (wide.sdkVersion), "VST 3.8.0");
    }

    factory2->release();
    factory3->release();
}

TEST_F (ModuleFactory, componentNamesTheControllerClass)
{
    PClassInfo componentInfo;
    ASSERT_EQ (factory->getClassInfo (0, &componentInfo), kResultOk);

    void* object = nullptr;
    // Creates the class at index 0 as an IComponent; its reference is released at the end.
    ASSERT_EQ (factory->createInstance (componentInfo.cid, Vst::IComponent::iid, &object), kResultOk);
    ASSERT_NE (object, nullptr);
    auto* component = static_cast<Vst::IComponent*> (object);

    TUID controllerId;
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    // The controller id the component names must be the one the factory lists at index 1.
    EXPECT_EQ (toClassId (controllerId), expectedClasses[1].id);

    component->release();
}
// Hosts list the component's factory programs by name; a blank name shows as an empty preset.
TEST_F (ModuleFactory, ListsOneFactoryProgramNamedDefault)
{
    PClassInfo componentInfo;
    ASSERT_EQ (factory->getClassInfo (0, &componentInfo), kResultOk);
    void* object = nullptr;
    ASSERT_EQ (factory->createInstance (componentInfo.cid, Vst::IComponent::iid, &object), kResultOk);
    auto* component = static_cast<Vst::IComponent*> (object);
    // Initialised with no host context, which must be enough to list programs; terminate undoes
    // this before the release.
    ASSERT_EQ (component->initialize (nullptr), kResultOk);

    void* unitsObject = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IUnitInfo::iid, &unitsObject), kResultOk);
    auto* units = static_cast<Vst::IUnitInfo*> (unitsObject);

    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list;
    // Both calls must return kResultTrue; the program is addressed by the list's own id and index
    // 0.
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
    EXPECT_EQ (fromUtf16 (list.name), "Factory Presets");
    ASSERT_EQ (list.programCount, 1);
    Vst::String128 name {};
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultTrue);
    EXPECT_EQ (fromUtf16 (name), "Default");

    // Released in the reverse order of acquisition: the unit interface first, then terminate and
    // the component itself.
    units->release();
    component->terminate();
    component->release();
}
} // namespace
