// Writes the feed tests' cases as seed files into the folder given, named by their number and case.
#include "support/FeedCases.h"

#include <cctype>
#include <cstdio>
#include <fstream>

// Takes exactly one argument, the output folder; any other count prints the usage and exits with
// 2.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    std::vector<quendle::testing::FeedCase> cases;
    // The accepted, rejected and one-bad-element lists are joined in that order, so a case's
    // number follows its position in that sequence.
    for (auto list : { quendle::testing::acceptedFeeds(), quendle::testing::rejectedFeeds(),
                       quendle::testing::feedsWithOneBadElement() })
        cases.insert (cases.end(), list.begin(), list.end());

    int number = 0;
    for (const auto& c : cases)
    {
        std::string name;
        // Every character that is not a letter or digit becomes '-'. For example, the first case,
        // described as "no channel", is written as 001-no-channel.json.
        for (char ch : c.what)
            name += std::isalnum ((unsigned char) ch) ? ch : '-';
        char prefix[16];
        std::snprintf (prefix, sizeof prefix, "%03d-", ++number);
        std::ofstream (std::string (argv[1]) + "/" + prefix + name + ".json", std::ios::binary) << c.body;
    }
    std::printf ("wrote %d seeds\n", number);
    return 0;
}
