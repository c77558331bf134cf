// The command loop of preproc: the protocol spoken with the driver over standard input and
// output, and the one-shot listing of a cache file.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "front/binio.h"
#include "front/class_def.h"
#include "front/operator_table.h"
#include "lex/copy_tokenizer.h"
#include "lex/stream_tokenizer.h"
#include "module_hash.h"
#include "prolog_system.h"

// The reader of commands and source texts. The NUL byte that ends a text reads as a line end
// before the end of the text, so that a last clause ending in "." right before the NUL ends
// there like any other clause.
class CommandReader : public StreamEOFTokenizer {
public:
    CommandReader(std::istream& input, TokenizerSyntax* syntax) : StreamEOFTokenizer(input, syntax) {}
    void forgetLineEnd() { lineEndGiven_ = false; }

protected:
    int get_raw_char() override;

private:
    bool lineEndGiven_ = false;
};

class CommandLoop {
public:
    CommandLoop(std::istream& in, std::ostream& out, std::ostream& err);
    CommandLoop(const CommandLoop&) = delete;
    CommandLoop& operator=(const CommandLoop&) = delete;
    ~CommandLoop();

    void run();

private:
    void dispatch(const std::string& command);
    std::string readArgument(const std::string& command, const std::string& what, std::string& argument,
                             bool restSkipped = false);
    bool readTarget(const std::string& command);
    // A translation command that can do nothing: its text is skipped, and the complaint kept for
    // haserrors, so that the driver learns it.
    void skipTranslation(const std::string& complaint);
    std::string complain(const std::string& message);
    void translateSource();
    void copyHeader();
    void reportErrors();
    void saveCache();
    // False, with problem set, when the cache could not be put in place of path.
    bool writeCacheFile(const std::string& path, std::string& problem);
    void loadCache();
    void listRegenerations();
    void deleteModule();
    void deleteTarget();
    // Removes the target without a word: it is written when its source is translated again.
    void discardTarget();
    void forgetRemovedClasses(const std::string& source, PrologModule* translated);
    void skipToFileEnd();
    void addUniqueError(const ParserError& error);
    void reply(const std::string& line);

    std::istream& in_;
    std::ostream& out_;
    std::ostream& err_;
    MutableRefCountPtr<TokenizerSyntax> logicSyntax_;
    MutableRefCountPtr<TokenizerSyntax> cppSyntax_;
    CommandReader reader_;
    ModuleHash modules_;
    ClassTable classes_;
    PrologSystem writer_;
    std::string sourceName_;
    std::string target_;
    bool targetOpened_ = false;
    // The file the target names (its links followed), once opened.
    std::string writtenTarget_;
    std::vector<ParserError> errors_;
    bool exit_ = false;
};

// Lists what a cache file holds: the matching #defines (or, for the pattern "depend", the
// dependents of every module) and the declarations of the matching classes.
void dumpCache(const std::string& path, const std::string& pattern, std::ostream& out, std::ostream& err);
