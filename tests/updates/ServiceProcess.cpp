// One update service in a process of its own, driven line by line on standard input, so tests can run
// several instances against one shared update folder:
//   show | hide          the notice shows or hides (setVisible)
//   act <action> <value> queue a command (the Action's number)
//   snap                 print "update=<sequence or 0> automatic=<0|1> beta=<0|1> status=<text>"
//   quit                 destroy the service and end
// Every line is answered with one line. Arguments: site, packed system version, pass interval in ms.
#include "support/UpdateServiceSupport.h"
#include "updates/Service.h"

#include <iostream>
#include <sstream>
#include <string>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: " << argv[0] << " <site> <macOSVersion> <passMs>\n";
        return 2;
    }

    auto config = quendle::testing::testConfig (argv[1], std::stoi (argv[2]));
    config.passInterval = std::chrono::milliseconds (std::stoi (argv[3]));

    auto service = std::make_unique<kvl::updates::Service> (config);

    std::string line;
    while (std::getline (std::cin, line))
    {
        std::istringstream words (line);
        std::string command;
        words >> command;

        if (command == "show" || command == "hide")
        {
            service->setVisible (command == "show");
        }
        else if (command == "act")
        {
            int actionNumber = -1;
            long long value = 0;
            words >> actionNumber >> value;
            service->action (static_cast<kvl::updates::Action> (actionNumber), value);
        }
        else if (command == "snap")
        {
            kvl::updates::Snapshot copy;
            {
                const std::lock_guard<std::mutex> lock (service->stateMutex);
                copy = service->snapshot;
            }
            std::cout << "update=" << (copy.update.has_value() ? copy.update->sequence : 0)
                      << " automatic=" << copy.automatic << " beta=" << copy.beta
                      << " status=" << copy.status << std::endl;
            continue;
        }
        else if (command == "quit")
        {
            service.reset();
            std::cout << "bye" << std::endl;
            return 0;
        }

        std::cout << "ok" << std::endl;
    }
    return 0;
}
