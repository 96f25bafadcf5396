#include "updates/StateFile.h"

#include <gtest/gtest.h>

using kvl::updates::parseState;

TEST (UpdateStateText, AnythingButAJsonObjectBecomesAnEmptyObject)
{
    for (const char* text : { "", "[1, 2]", "12", "\"text\"", "null", "{\"a\": 1", "{\"a\": 1} {}", "{'a': 1}" })
    {
        const auto state = parseState (text);
        ASSERT_NE (state.getDynamicObject(), nullptr) << text;
        EXPECT_TRUE (state.getDynamicObject()->getProperties().isEmpty()) << text;
    }
}

TEST (UpdateStateText, EscapedSurrogatePairsBecomeOneCharacterAndSurviveARoundTrip)
{
    const auto state = parseState ("{\"label\": \"\\uD83E\\uDDC3 1.1\"}");
    const auto expected = juce::String::fromUTF8 ("\xf0\x9f\xa7\x83 1.1");
    EXPECT_EQ (state["label"].toString(), expected);
    EXPECT_EQ (state["label"].toString().getNumBytesAsUTF8(), 8u);

    EXPECT_EQ (parseState (kvl::updates::stateText (state))["label"].toString(), expected);
}
