// The program as a user and a test harness start it: exit statuses, the start-up's globals and order, the test
// automation, the idle tick, the layout kept across starts and the hand-over between two starts.
#include "app/core/SingleInstance.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Runs the built program as a child process and judges it from outside. ProgramRun prepares the
// environment, sends the child's stderr to a file and names another file for the harness scripts'
// notes, whose lines start with a key. The tests compare exit statuses, those notes, stderr and
// the console log. Starts within a test share the settings and state folders, which the layout,
// port and hand-over tests depend on.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file that does not exist yet gives an empty text, which lets NotesHold poll before the child
// has written anything.
std::string ReadFile(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One start of the program: offscreen, test root the harness, the harness's notes in their own file.
class ProgramRun {
public:
    // Starts the child at once. Entries of `environment` replace the defaults below and the
    // inherited variables; the value "-" removes a variable altogether.
    ProgramRun(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {},
        fs::path folder = fs::path(std::getenv("TMPDIR")))
    {
        // Numbers the runs across all objects, so that two starts alive in one test write to
        // different files.
        static int count = 0;
        const fs::path temp = std::getenv("TMPDIR");
        notes_ = temp / ("notes" + std::to_string(++count));
        errors_ = temp / ("stderr" + std::to_string(count));
        std::map<std::string, std::string> variables = {{"QT_QPA_PLATFORM", "offscreen"},
                                                        {"PELISCA_TEST_ROOT", PROFILER_FIXTURES "/harness"},
                                                        {"PELISCA_PORT", "0"},
                                                        {"HARNESS_OUT", notes_.string()}};
        for (auto& [name, value] : environment)
            variables[name] = value;
        std::vector<std::string> entries;
        // Inherited variables are taken over only when the map does not name them. This avoids
        // duplicates and makes "-" work: with DISPLAY mapped to "-", the inherited entry is
        // dropped here and none is added below.
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            if (!variables.count(text.substr(0, text.find('='))))
                entries.push_back(text);
        }
        for (auto& [name, value] : variables)
            if (value != "-")
                entries.push_back(name + "=" + value);
        const std::string program = variables.count("PELISCA_PROGRAM") ? variables["PELISCA_PROGRAM"] : PELISCA;
        arguments.insert(arguments.begin(), program);
        // The arrays point into the strings of `arguments` and `entries`, so neither vector may
        // change from here until the spawn. Both arrays must end in a null pointer.
        std::vector<char*> argv, envp;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (std::string& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        // These actions take effect in the child only, in the order they are added; the test
        // itself keeps its stderr and its working folder.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // The call returns the error number itself. This is an EXPECT because a fatal assertion
        // returns from its function, which a constructor does not allow.
        EXPECT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    // Ends a child that was never waited for to its end, such as the serving first start. A
    // negative status means that it has not been reaped, so its process number cannot have passed
    // to another process.
    ~ProgramRun()
    {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The exit status, -1 when it did not end in time.
    int Wait(double seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // A status once stored ends the loop at once, so waiting again gives the same answer
        // without asking the system for a child already reaped.
        while (status_ < 0 && std::chrono::steady_clock::now() < deadline) {
            // WNOHANG returns 0 while the child runs. Death by a signal is told apart from an exit
            // by adding 128: SIGKILL, number 9, gives 137.
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_)
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return status_;
    }
    std::string Notes() const { return ReadFile(notes_); }
    std::string Errors() const { return ReadFile(errors_); }
    // Waits until the notes hold the text.
    bool NotesHold(const std::string& text, double seconds = 60) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (Notes().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    fs::path notes_;
    fs::path errors_;
    pid_t pid_ = -1;
    // Negative until the child has been reaped; Wait and the destructor both go by it.
    int status_ = -1;
};

// The console log all starts of a test share.
std::string ConsoleLog() { return ReadFile(fs::path(std::getenv("XDG_STATE_HOME")) / "Pelisca" / "console.log"); }

// Counts matches that do not overlap, as the search resumes behind each one: "aa" is found twice
// in "aaaa". The part must not be empty, or the search would not advance.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Gives the rest of each line that starts with the key and a space, in file order. For the key
// "tick", the line "tick 1 250 1" yields "1 250 1"; the space keeps a longer key with the same
// beginning out.
std::vector<std::string> NoteLines(const std::string& notes, const std::string& key)
{
    std::vector<std::string> lines;
    std::istringstream in(notes);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0)
            lines.push_back(line.substr(key.size() + 1));
    return lines;
}

TEST(Program, ExitStatuses)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        int status;
    };
    // Status 3 needs the offscreen default removed as well as the display. The answers show the
    // harness's side: "0" ends the run well, -1, text and an error give 4, and "1" keeps it going
    // until the limit of 2 seconds gives 5.
    const Case cases[] = {
        {"no display", {"--unittests"}, {{"QT_QPA_PLATFORM", "-"}, {"DISPLAY", "-"}}, 3},
        {"a fatal syntax error", {"--outputroot="}, {}, 2},
        {"tests ended", {"--testtype=smoke"}, {{"HARNESS_ANSWER", "0"}}, 0},
        {"a brightness that is no number", {"--testtype=smoke", "--brightness=abc"}, {}, 0},
        {"a negative answer", {"--testtype=smoke"}, {{"HARNESS_ANSWER", "-1"}}, 4},
        {"an answer that is no number", {"--testtype=smoke"}, {{"HARNESS_ANSWER", "x"}}, 4},
        {"an answer that fails", {"--testtype=smoke"}, {{"HARNESS_ANSWER", "error"}}, 4},
        {"not ended in time", {"--testtype=smoke"}, {{"HARNESS_ANSWER", "1"}, {"PELISCA_TEST_TIMEOUT", "2"}}, 5},
    };
    for (const Case& test : cases) {
        ProgramRun run(test.arguments, test.environment);
        EXPECT_EQ(run.Wait(), test.status) << test.name << "\n" << run.Errors();
        if (test.status == 3) {
            EXPECT_NE(run.Errors().find("pelisca: no display"), std::string::npos);
        }
    }
}

TEST(Program, GivesTheAutomationItsArguments)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;
    };
    // Each expected text lists six arguments as type and value: report target, test type, suite,
    // case, player, mail suffix. A case that reads as a number arrives as one ("12") and any other
    // as a string ("x1"). In the last entry the case is nil because no suite was given with it.
    const Case cases[] = {
        {{"--testtype=smoke", "--testsuite=Basic", "--testcase=12"},
         "\"nil:nil,string:smoke,string:Basic,number:12,nil:nil,nil:nil\""},
        {{"--testtype=all", "--testsuite=Basic", "--testcase=x1", "--reportToDB=db", "--player=p", "--emailSuffix=s"},
         "\"string:db,string:all,string:Basic,string:x1,string:p,string:s\""},
        {{"--testtype=smoke", "--testcase=12"}, "\"nil:nil,string:smoke,nil:nil,nil:nil,nil:nil,nil:nil\""},
    };
    for (const Case& test : cases) {
        ProgramRun run(test.arguments);
        EXPECT_EQ(run.Wait(), 0) << run.Errors();
        EXPECT_EQ(NoteLines(run.Notes(), "automation"), std::vector<std::string>{test.expected});
    }
}

TEST(Program, SetsItsGlobalsBeforeTheBootstrapAndKillOnErrorAfter)
{
    // A decoy folder, used both as working folder and in LUA_PATH. Its scripts end the program
    // with 9, so a start that loaded either of them could not reach the status 0 asserted below.
    const fs::path folder = fs::path(std::getenv("TMPDIR")) / "elsewhere";
    fs::create_directories(folder / "util");
    std::ofstream(folder / "bootstrap.lua") << "os.exit(9)\n";
    std::ofstream(folder / "util" / "InheritanceUtils.lua") << "os.exit(9)\n";
    ProgramRun run({"--testtype=smoke", "--killOnError"}, {{"LUA_PATH", folder.string() + "/?.lua"}}, folder);
    ASSERT_EQ(run.Wait(), 0) << run.Errors();
    // The closing slash matters, since the scripts' value is compared as text.
    const fs::path resources = fs::path(PELISCA).parent_path() / "Resources/";
    const std::string root = PROFILER_FIXTURES "/harness/";
    EXPECT_EQ(NoteLines(run.Notes(), "globals"),
              std::vector<std::string>{"\"" + resources.string() + "\" \"/\" false \"" + root + "\" nil"});
    // The expected path is canonical, so it holds neither ".." nor links.
    const fs::path library = fs::canonical(fs::path(PELISCA).parent_path() / "../lib");
    EXPECT_EQ(NoteLines(run.Notes(), "paths"),
              std::vector<std::string>{"\"" + root + "?;" + root + "?.lua\" \"" + library.string() + "/?.so\""});
    EXPECT_EQ(NoteLines(run.Notes(), "killOnError"), std::vector<std::string>{"true"});
    EXPECT_EQ(NoteLines(run.Notes(), "number"), std::vector<std::string>{"\"1.5\""});
}

TEST(Program, TicksEvery100MillisecondsNeverNested)
{
    // The harness goes on until it has seen enough ticks, which gives the average below at least
    // seven intervals.
    ProgramRun run({"--testtype=smoke"}, {{"HARNESS_ANSWER", "until8"}});
    ASSERT_EQ(run.Wait(), 0) << run.Errors();
    const std::vector<std::string> ticks = NoteLines(run.Notes(), "tick");
    ASSERT_GE(ticks.size(), 8u);
    // A late tick is followed by an early one (the timer keeps its phase): on average never more often than 100 ms.
    double first = -1, last = -1;
    for (const std::string& tick : ticks) {
        // A note holds the tick's number, its time and its nesting depth. A tick that started
        // while another was still running would show a depth above 1.
        std::istringstream fields(tick);
        double count = 0, time = 0, depth = 0;
        fields >> count >> time >> depth;
        EXPECT_EQ(depth, 1) << tick;
        first = first < 0 ? time : first;
        last = time;
    }
    // Eight ticks span seven intervals: 700 ms between the first and the last make an average of
    // 100. The bound of 90 leaves room for jitter, and slow ticks are not an error here.
    EXPECT_GE((last - first) / double(ticks.size() - 1), 90);
}

TEST(Program, BringsBackTheLayoutOfTheLastExit)
{
    // Both starts get the same environment, so the change from false to true can only come from
    // what the first one left behind. It must have ended before the second begins.
    ProgramRun first({"--testtype=smoke"}, {{"HARNESS_TAB", "Tracer"}});
    ASSERT_EQ(first.Wait(), 0) << first.Errors();
    EXPECT_EQ(NoteLines(first.Notes(), "shown"), std::vector<std::string>{"\"Tracer\" false false"});
    ProgramRun second({"--testtype=smoke"}, {{"HARNESS_TAB", "Tracer"}});
    ASSERT_EQ(second.Wait(), 0) << second.Errors();
    EXPECT_EQ(NoteLines(second.Notes(), "shown"), std::vector<std::string>{"\"Tracer\" true true"});
}

// The first start serves on through garbage on its socket and a hand-over with an option: the files, named relative to
// the second start's folder, reach the scripts, which tell one they cannot open (a FIFO here, which their loaders do
// not wait on).
TEST(Program, ASecondStartHandsItsFileToTheFirst)
{
    const fs::path folder = fs::path(std::getenv("TMPDIR")) / "second";
    fs::create_directories(folder);
    std::ofstream(folder / "My Files.kvl") << "x";
    ASSERT_EQ(::mkfifo((folder / "pipe.kvl").c_str(), 0600), 0);
    // The answer "1" keeps this start running while the others come and go; the time limit ends it
    // if the test does not.
    ProgramRun first({"--testtype=smoke"}, {{"HARNESS_ANSWER", "1"}, {"PELISCA_TEST_TIMEOUT", "60"}});
    // A first tick shows that the instance is up. Starting the next one earlier could let that one
    // take the lock and become the server itself.
    ASSERT_TRUE(first.NotesHold("tick 1 "));
    const fs::path socket = pelisca::InstanceSocketPath(*pelisca::InstanceFolder());
    const std::string garbage = "printf 'GET / HTTP/1.0\\r\\n\\r\\n' | socat -u - UNIX-CONNECT:'" + socket.string() + "'";
    EXPECT_EQ(std::system(garbage.c_str()), 0);
    // Three starts but only two "open" notes: the start with an option also ends with 1, yet its
    // file leaves no note. Otherwise "My Files.kvl" would appear before the pipe as well.
    const std::vector<std::string> starts[] = {{"--debugmenu", "My Files.kvl"}, {"pipe.kvl"}, {"My Files.kvl"}};
    for (const std::vector<std::string>& arguments : starts) {
        ProgramRun second(arguments, {}, folder);
        EXPECT_EQ(second.Wait(), 1) << arguments[0] << "\n" << second.Errors();
    }
    // A second start can end before the first has run its scripts, so the last file's note is
    // waited for before the list is compared.
    ASSERT_TRUE(first.NotesHold("My Files.kvl\""));
    const std::vector<std::string> opened{"\"" + (folder / "pipe.kvl").string() + "\"",
                                          "\"" + (folder / "My Files.kvl").string() + "\""};
    EXPECT_EQ(NoteLines(first.Notes(), "open"), opened);
}

// Two ports no one listens on now, taken by the system for the test and given back.
std::pair<int, int> FreePorts()
{
    int ports[2] = {0, 0};
    // Both sockets stay open until both ports are read; closing the first early could let the
    // system give the same port twice.
    int sockets[2] = {::socket(AF_INET, SOCK_STREAM, 0), ::socket(AF_INET, SOCK_STREAM, 0)};
    for (int i = 0; i < 2; ++i) {
        // A zeroed address asks for port 0, which means any free one. getsockname then tells which
        // it was, in network byte order. A failure leaves the entry 0, which the caller's check on
        // 1024 catches.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        socklen_t length = sizeof address;
        if (::bind(sockets[i], reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(sockets[i], reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ports[i] = ntohs(address.sin_port);
    }
    ::close(sockets[0]);
    ::close(sockets[1]);
    return {ports[0], ports[1]};
}

// A PELISCA_PORT that names no port (past 65535, however long, or signed) is logged, and the port of the
// configuration is listened on; one with leading zeros is read as decimal and listened on.
TEST(Program, ListensOnTheConfiguredPortWhenPELISCA_PORTNamesNoPort)
{
    const auto [configured, other] = FreePorts();
    ASSERT_TRUE(configured > 1024 && other > 1024);
    const fs::path configuration = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Pelisca";
    fs::create_directories(configuration);
    std::ofstream(configuration / ".telemetry.cfg") << "TelemetryAddress = localhost:" << configured << "\n";
    struct Case {
        std::string value;
        int port;
    };
    // The refused values would slip through careless conversions: cut to 16 bits, 65536 becomes 0
    // and 79340 becomes 13804, while 99999999999 does not fit 32 bits. The leading zeros of the
    // last one must not make it octal.
    const Case cases[] = {{"65536", configured}, {"79340", configured}, {"99999999999", configured},
                          {"-1", configured}, {"00" + std::to_string(other), other}};
    for (const Case& test : cases) {
        ProgramRun run({"--testtype=smoke"}, {{"PELISCA_PORT", test.value}});
        EXPECT_EQ(run.Wait(), 0) << test.value << "\n" << run.Errors();
        // The line break after the number keeps port 5000 from being found in "port 50001".
        EXPECT_NE(run.Errors().find("listening on port " + std::to_string(test.port) + "\n"), std::string::npos)
            << test.value << "\n" << run.Errors();
        const std::string refusal = "PELISCA_PORT \"" + test.value + "\" is no port number from 0 to 65535: listening "
                                    "on the configured port\r\n";
        // The log grows from start to start, but the quoted value differs in each case, so a
        // refusal is counted only for its own start.
        EXPECT_EQ(Count(ConsoleLog(), refusal), test.port == configured ? 1u : 0u)
            << test.value << "\n" << ConsoleLog();
    }
}

// A lock whose holder does not answer on the socket: the start waits out its tries, logs so, and runs.
TEST(Program, StartsAfterItsTriesWhenTheLockHolderDoesNotAnswer)
{
    // Taken by the test process, which serves no socket, and held until the test ends.
    const pelisca::InstanceLock holder(*pelisca::InstanceFolder());
    ASSERT_TRUE(holder.Held());
    ProgramRun run({"--testtype=smoke"});
    ASSERT_EQ(run.Wait(), 0) << run.Errors();
    const std::string log = ConsoleLog();
    // One line for each of the 50 tries, then the launching line once; the status 0 above shows
    // that the program really ran afterwards.
    EXPECT_EQ(Count(log, "Somebody else has the app mutex. Waiting to find his window.\r\n"), 50u);
    EXPECT_EQ(Count(log, "Launching even though somebody else has the app mutex. Beware of weird behavior...\r\n"), 1u);
}

}

namespace {

// A copy of the program's folder with a German dictionary, started under a German locale made for the test.
TEST(Program, TranslatesFromItsFolderAndKeepsNumbersInTheCLocale)
{
    const fs::path temp = std::getenv("TMPDIR");
    const fs::path locales = temp / "locales";
    fs::create_directories(locales);
    // Builds the locale in the test's own folder, where LOCPATH makes the C library look for it,
    // so none has to be installed.
    const std::string make = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "no German locale can be made";
    const fs::path copy = temp / "copy";
    fs::create_directories(copy / "bin/Resources/de_DE/lexivor");
    // A real copy, so that the folder beside the running program is this one with the German
    // dictionary; the libraries are reached through a link at the same relative place.
    fs::copy_file(PELISCA, copy / "bin/pelisca");
    fs::create_directory_symlink(fs::canonical(fs::path(PELISCA).parent_path() / "../lib"), copy / "lib");
    std::ofstream(copy / "bin/Resources/de_DE/lexivor/tavrel_dictionary.dat")
        << "$$$/tavrel/app/Harness/Greeting=Hallo\n";
    const std::string program = (copy / "bin/pelisca").string();
    // LC_ALL and LC_MESSAGES are removed because they would win over LANG.
    ProgramRun run({"--testtype=smoke"}, {{"LOCPATH", locales.string()}, {"LANG", "de_DE.UTF-8"}, {"LC_ALL", "-"},
                                   {"LC_MESSAGES", "-"}, {"PELISCA_PROGRAM", program}});
    ASSERT_EQ(run.Wait(), 0) << run.Errors();
    EXPECT_EQ(NoteLines(run.Notes(), "localized"), std::vector<std::string>{"\"Hallo\""});
    // German writes 1,5; the point shows that number formatting did not follow the interface
    // language.
    EXPECT_EQ(NoteLines(run.Notes(), "number"), std::vector<std::string>{"\"1.5\""});
}

}
