/*
 * Tests the saved state. getStateInformation writes a "Parameters" root with a stateVersion
 * attribute and one PARAM child per parameter, and setStateInformation brings every raw value
 * back. vantomere::loadState returns the stored version and leaves the parameters alone when the
 * bytes are not a Parameters document in JUCE's binary form. The helpers work in raw parameter
 * units, so expectations read like the values a user sets.
 */
#include "processor/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "processor/StateIO.h"

#include <gtest/gtest.h>

namespace
{
// setValueNotifyingHost takes a normalised 0..1 value, so the raw value is first converted through
// the parameter's own range.
void setRaw (QuendleAudioProcessor& p, const char* id, float raw)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (raw));
}

// Reads the atomic raw value the processor keeps, in parameter units rather than 0..1.
float raw (QuendleAudioProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

// Wraps the XML in the binary form copyXmlToBinary makes, which is the form getStateInformation
// hands out.
juce::MemoryBlock binaryOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// One value per parameter, in the processor's parameter order. Parameters that are not
// RangedAudioParameter have no ID to look up and are skipped, so two processors of the same type
// give vectors of equal size and order.
std::vector<float> allRawValues (QuendleAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        if (auto* withId = dynamic_cast<juce::RangedAudioParameter*> (param))
            values.push_back (raw (p, withId->getParameterID().toRawUTF8()));
    return values;
}

TEST (StateIO, freshStateHasVersionedParametersRoot)
{
    QuendleAudioProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);

    // A null result would mean the block is not in the binary XML form.
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    EXPECT_EQ (xml->getIntAttribute ("stateVersion", -1), 1);

    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ++params;
        if (child->getStringAttribute ("id") == quendle::ids::outTrim)
        {
            EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), -4.0f);
        }
    }
    // One PARAM child per parameter; the loop above also finds outTrim stored at its default of -4
    // in raw units.
    EXPECT_EQ (params, 27);
}

TEST (StateIO, roundTripBringsEveryValueBack)
{
    QuendleAudioProcessor p;
    setRaw (p, quendle::ids::inTrim, 5.5f);
    setRaw (p, quendle::ids::scHpf, 140.0f);
    setRaw (p, quendle::ids::hq, 1.0f);
    setRaw (p, quendle::ids::level[2], -33.0f);
    setRaw (p, quendle::ids::drive[3], 8.25f);
    setRaw (p, quendle::ids::solo[1], 1.0f);
    setRaw (p, quendle::ids::muteDry, 1.0f);
    // The snapshot covers continuous values, switches and entries of the per-branch arrays.
    const auto saved = allRawValues (p);

    juce::MemoryBlock block;
    p.getStateInformation (block);

    QuendleAudioProcessor other;
    // The receiving processor starts with a non-default drive[0], so equality afterwards shows
    // that the restore overwrites values rather than only filling in untouched ones.
    setRaw (other, quendle::ids::drive[0], 1.0f);
    other.setStateInformation (block.getData(), (int) block.getSize());

    const auto restored = allRawValues (other);
    ASSERT_EQ (restored.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_NEAR (restored[i], saved[i], 1e-4f) << "parameter " << i;
}

TEST (StateIO, foreignBytesChangeNothing)
{
    QuendleAudioProcessor p;
    setRaw (p, quendle::ids::level[0], -20.0f);
    const auto before = allRawValues (p);

    // Plain XML text, not wrapped by copyXmlToBinary, so it must be refused even though its root
    // tag and PARAM look right.
    const char text[] = "<Parameters><PARAM id=\"QNDL_VCA_LEVEL\" value=\"3\"/></Parameters>";
    juce::XmlElement otherRoot ("SomethingElse");
    otherRoot.createNewChildElement ("PARAM")->setAttribute ("id", quendle::ids::level[0]);
    const auto otherBlock = binaryOf (otherRoot);

    // A return of 0 with unchanged values for each of three inputs: unwrapped text, a root of
    // another tag, and a null pointer of size 0.
    EXPECT_EQ (vantomere::loadState (p.apvts, text, (int) sizeof (text)), 0);
    EXPECT_EQ (vantomere::loadState (p.apvts, otherBlock.getData(), (int) otherBlock.getSize()), 0);
    EXPECT_EQ (vantomere::loadState (p.apvts, nullptr, 0), 0);
    EXPECT_EQ (allRawValues (p), before);
}

TEST (StateIO, versionIsReportedButNeverChangesHowStateLoads)
{
    // The empty string stands for a root with no stateVersion attribute at all;
    // juce::String("").getIntValue() is 0, so the expected return there is 0.
    for (const char* version : { "0", "1", "7", "" })
    {
        QuendleAudioProcessor p;
        juce::XmlElement root ("parameters"); // tag comparison ignores case
        if (*version != 0)
            root.setAttribute ("stateVersion", version);
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", quendle::ids::level[1]);
        param->setAttribute ("value", -12.5);
        const auto block = binaryOf (root);

        const int loaded = vantomere::loadState (p.apvts, block.getData(), (int) block.getSize());
        // The return is the stored version, yet the level loads the same for every version, so the
        // version is reported and nothing more.
        EXPECT_EQ (loaded, juce::String (version).getIntValue()) << "version '" << version << "'";
        EXPECT_FLOAT_EQ (raw (p, quendle::ids::level[1]), -12.5f) << "version '" << version << "'";
    }
}
} // namespace
