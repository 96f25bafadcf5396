#pragma once

#include <string>
#include <vector>

namespace quendle::testing
{
/** One element of a release feed, each field as the JSON text it is written with; an empty field is
    left out of the element. */
struct FeedEntry
{
    std::string sequence = "2";
    std::string published = "true";
    std::string versionLabel = "\"1.1.0\"";
    std::string channel = "\"stable\"";
    std::string minimumMacOS = "\"11.0\"";
    std::string architectures = "[\"arm64\", \"x86_64\"]";
    std::string formats = "[\"VST3\", \"AU\"]";
    std::string extra; // further "key": value text, written as is

    std::string json() const
    {
        std::string out = "{";
        const auto add = [&out] (const char* key, const std::string& value)
        {
            if (value.empty())
                return;
            if (out.size() > 1)
                out += ", ";
            out += "\"" + std::string (key) + "\": " + value;
        };
        add ("sequence", sequence);
        add ("published", published);
        add ("versionLabel", versionLabel);
        add ("channel", channel);
        add ("minimumMacOS", minimumMacOS);
        add ("architectures", architectures);
        add ("formats", formats);
        if (! extra.empty())
            out += (out.size() > 1 ? ", " : "") + extra;
        return out + "}";
    }
};

inline std::string feedOfElements (const std::vector<std::string>& elements, const std::string& schemaVersion = "1",
                                   const std::string& product = "\"quendle\"")
{
    std::string list;
    for (const auto& element : elements)
        list += (list.empty() ? "" : ", ") + element;
    return "{\"schemaVersion\": " + schemaVersion + ", \"product\": " + product + ", \"releases\": [" + list + "]}";
}

inline std::string feedOf (const std::vector<FeedEntry>& entries)
{
    std::vector<std::string> elements;
    for (const auto& entry : entries)
        elements.push_back (entry.json());
    return feedOfElements (elements);
}

/** A valid feed of count releases with sequences 1 to count. */
inline std::string feedWithReleases (int count)
{
    std::vector<FeedEntry> entries ((size_t) count);
    for (int i = 0; i < count; ++i)
        entries[(size_t) i].sequence = std::to_string (i + 1);
    return feedOf (entries);
}
} // namespace quendle::testing
