// Command loop and the one-shot cache listing.
#include "command_loop.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cpp_class_scanner.h"
#include "lex/text_helpers.h"
#include "prolog_parser.h"

namespace {

// Reads a whole cache file's bytes, checksum first.
void readCacheFile(const std::string& file, ModuleHash& modules, ClassTable& classes)
{
    std::stringbuf body(checkedCacheBody(file), std::ios::in);
    BinIOStream stream(body, BinIOStream::reading);
    modules.readCache(stream, classes);
    stream.finish();
}

// Reads a whole cache file. Only a regular file is read: a folder, a FIFO or a device is no
// saved state, and reading one could fail midway or wait for a writer; opening does not wait
// either (a FIFO without a writer). False when there is no such file (nothing to load); else
// problem tells why the bytes could not be read, or is empty.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& problem)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return false;
    if (fd < 0) {
        problem = std::strerror(errno);
        return true;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        problem = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        problem = "a folder, not a saved state";
    else if (!S_ISREG(info.st_mode))
        problem = "not a regular file, so no saved state";
    char buffer[65536];
    while (problem.empty()) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got > 0)
            bytes.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            problem = std::strerror(errno);
    }
    ::close(fd);
    if (!problem.empty()) bytes.clear();
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isBlank(text[first])) ++first;
    while (last > first && isBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

} // namespace

int CommandReader::get_raw_char()
{
    std::istream* input = stream();
    if (input != nullptr && !lineEndGiven_ && end_flag() == 0 && input->peek() == 0) {
        lineEndGiven_ = true;
        return '\n';
    }
    lineEndGiven_ = false;
    return StreamEOFTokenizer::get_raw_char();
}

CommandLoop::CommandLoop(std::istream& in, std::ostream& out, std::ostream& err)
    : in_(in), out_(out), err_(err), logicSyntax_(makeLogicSyntax()), cppSyntax_(makeCppSyntax()),
      reader_(in, logicSyntax_.get())
{
    modules_.setWriter(&writer_);
}

CommandLoop::~CommandLoop() = default;

void CommandLoop::reply(const std::string& line)
{
    out_ << line << '\n' << std::flush;
}

// The argument of a command: one token on the command's own line, in quotes when it holds
// '.', '/' or other separators. A missing argument, or a name that runs on into more text, is
// reported naming the command and what it needs, and the report is returned: the command
// does nothing. After a target, the rest of its line may hold anything; it is skipped.
std::string CommandLoop::readArgument(const std::string& command, const std::string& what,
                                      std::string& argument, bool restSkipped)
{
    const int line = reader_.token_line();
    std::string token;
    if (reader_.current_position().line() == line) {
        token = reader_.get_token_or_eof();
        if (!token.empty() && reader_.token_line() != line) {
            reader_.push_back_token();
            token.clear();
        }
    }
    if (token.empty()) return complain(command + " needs a " + what + " on its line");
    std::string rest;
    if (reader_.current_position().line() == reader_.token_line()) rest = reader_.read_rest_of_line();
    const bool runsOn = !rest.empty() && !isBlank(rest[0]);
    const bool quoted = token[0] == '\'' || token[0] == '"';
    if (runsOn && !quoted)
        return complain(command + ": a " + what + " with separators goes in quotes: '" + token + trimmed(rest) + "'");
    if (!trimmed(rest).empty() && !restSkipped)
        return complain(command + ": nothing may follow the " + what + " on its line: " + trimmed(rest));
    argument = unquoted(token);
    return "";
}

std::string CommandLoop::complain(const std::string& message)
{
    err_ << ">>>> " << message << '\n' << std::flush;
    return message;
}

void CommandLoop::run()
{
    try {
        while (!exit_ && reader_.has_more_chars()) dispatch(reader_.get_token());
    } catch (const ParserError& error) {
        deleteTarget();
        err_ << ">>> Error: " << '\n' << error << '\n';
    } catch (const BinIOError& error) {
        err_ << ">>> Error: " << '\n' << error << '\n';
    } catch (const std::exception& error) {
        deleteTarget();
        err_ << ">>> Error: " << '\n' << error.what() << '\n';
    }
    if (!exit_) err_ << ">>>> Preproc exits too soon :-(" << '\n';
    err_ << std::flush;
}

void CommandLoop::dispatch(const std::string& command)
{
    if (command == "source") {
        // Without a name the next text is no source's: it must not be taken for the last one.
        if (!readArgument(command, "source name", sourceName_).empty()) sourceName_.clear();
    } else if (command == "prolog") {
        translateSource();
    } else if (command == "noprolog") {
        copyHeader();
    } else if (command == "exit") {
        exit_ = true;
        reply("*EXIT*");
    } else if (command == "haserrors") {
        reportErrors();
    } else if (command == "save") {
        saveCache();
    } else if (command == "load") {
        loadCache();
    } else if (command == "pass2") {
        listRegenerations();
    } else if (command == "deleted") {
        deleteModule();
    } else {
        err_ << ">>>> Unknown token: " << command << '\n' << std::flush;
    }
    target_.clear();
    targetOpened_ = false;
}

// A translation command whose target is missing or unquoted translates nothing: its text is
// skipped, and the error is kept for haserrors, so that the driver learns it.
bool CommandLoop::readTarget(const std::string& command)
{
    const std::string complaint = readArgument(command, "target file name", target_, true);
    if (complaint.empty()) return true;
    skipTranslation(complaint);
    return false;
}

void CommandLoop::skipTranslation(const std::string& complaint)
{
    target_.clear();
    addUniqueError(ParserError(complaint, SourcePosition(), sourceName_));
    skipToFileEnd();
}

void CommandLoop::translateSource()
{
    if (!readTarget("prolog")) return;
    // A target that is no regular file (a FIFO, a device, a folder) or cannot be made is left
    // as it is, and the source is not translated.
    std::string problem;
    if (!writer_.open(target_, problem)) {
        skipTranslation(complain("prolog: can't write " + target_ + ": " + problem));
        return;
    }
    targetOpened_ = true;
    writtenTarget_ = writer_.writtenPath();
    reader_.set_source_name(sourceName_);
    PrologModule* module = modules_.getModule(sourceName_);
    MutableRefCountPtr<PrologModule> keep(module);
    module->setTarget(target_);
    module->setRegenerate(false);
    module->clearInterfaceChanged();
    module->startPass();
    // The source names its module anew: a module directive taken out leaves it without one.
    const std::string previousName = module->moduleName();
    module->setModuleName("");
    // The source is read again from its start: its own op directives count from where they
    // stand, not before.
    revertOperatorChanges(*logicSyntax_, module->operatorLog());
    refreshSystemOperators(*logicSyntax_);
    modules_.setCurrentModule(module);
    reader_.reset_positions();
    classes_.beginSource(sourceName_);
    try {
        PrologParser parser(&reader_, &classes_, &modules_, &writer_);
        parser.run();
        // A class this source defined before and defines no more was still known while it was
        // read: where the text used it, it is read again without it.
        if (parser.usedAnyClass(classes_.undefinedBy(sourceName_))) modules_.deferCurrentModule();
        forgetRemovedClasses(sourceName_, module);
        // Its users name its predicates under its module name: a renamed module is a changed
        // interface.
        if (module->nameKnown() && module->moduleName() != previousName) module->setInterfaceChanged();
        module->setNameKnown();
        if (module->interfaceChanged()) module->markDependentsForRegeneration();
        // A source put off to pass2 (a clause of it uses a class not known yet) stopped being
        // written at that clause; none of it stays until it is translated whole.
        const bool deferred = !writer_.isEnabled();
        const bool written = writer_.close(problem);
        if (deferred)
            discardTarget();
        else if (!written)
            throw ParserError("can't write " + target_ + ": " + problem, SourcePosition(), sourceName_);
    } catch (const ParserError& error) {
        writer_.close();
        deleteTarget();
        module->setRegenerate(false);
        // Nothing of the failed text stands: the name stays the one its users were translated
        // against, so that the next translation compares with that, and the next translation
        // reads the source as a first pass again.
        module->setModuleName(previousName);
        module->clearDeferred();
        addUniqueError(error);
    }
    skipToFileEnd();
}

void CommandLoop::copyHeader()
{
    if (!readTarget("noprolog")) return;
    reader_.set_source_name(sourceName_);
    reader_.reset_positions();
    StreamEOFCopyTokenizer copier(in_, cppSyntax_.get());
    copier.set_source_name(sourceName_);
    try {
        // A target that is no regular file or cannot be made: the header is not read.
        copier.open_copy(target_);
        targetOpened_ = true;
        writtenTarget_ = copier.copy_path();
        classes_.beginSource(sourceName_);
        CppClassScanner scanner(&copier, &classes_);
        scanner.run();
        forgetRemovedClasses(sourceName_, nullptr);
        std::string problem;
        if (!copier.close_copy(problem))
            throw ParserError("can't write " + target_ + ": " + problem, SourcePosition(), sourceName_);
    } catch (const ParserError& error) {
        copier.close_copy();
        deleteTarget();
        errors_.push_back(error);
    }
    copier.close_copy();
    // When the copier has already read the NUL that ends the text, the command reader must not
    // look for another one: that would swallow the next command.
    if (copier.end_flag() != 0) reader_.set_end_flag(1);
    skipToFileEnd();
}

// The classes that source defined before and defines no more (after its translation, or its
// deletion) are forgotten; the modules that defined them or their subclasses, and the modules
// that use those, are translated again. translated is the module just translated, whose
// dependents are marked when its translation ends.
void CommandLoop::forgetRemovedClasses(const std::string& source, PrologModule* translated)
{
    for (const std::string& owner : classes_.removeUndefined(source)) {
        MutableRefCountPtr<PrologModule> affected = modules_.find(owner);
        if (!affected.isSet()) continue;
        if (affected.get() == translated) {
            translated->setInterfaceChanged();
            continue;
        }
        affected->markDependentsForRegeneration();
        if (owner != source) affected->markForRegeneration();
    }
}

// The errors kept, and every source that pass2 lists: its file is not current until it is
// translated again, so the translation as a whole is not done.
void CommandLoop::reportErrors()
{
    std::vector<std::string> report;
    for (const ParserError& error : errors_) report.push_back(error.toString());
    for (const auto& entry : modules_)
        if (entry.value->regenerate()) report.push_back("'" + entry.key + "' must be translated again: pass2 lists it");
    if (report.empty()) {
        reply("*OK*");
        return;
    }
    err_ << '\n' << "Preproc Errors" << '\n' << "--------------" << '\n';
    for (size_t i = 0; i < report.size(); ++i) err_ << "Error " << i + 1 << ":" << '\n' << report[i] << '\n';
    err_ << std::flush;
    reply("*ERROR*");
}

// The cache is written to a temporary file that replaces the old cache only when complete. A
// link is followed: the file it leads to is replaced, the link stays. What is no regular file
// (a FIFO, a device, a folder) is left as it is.
void CommandLoop::saveCache()
{
    std::string path;
    if (!readArgument("save", "cache file name", path).empty()) return;
    err_ << "SAVE " << path << '\n' << std::flush;
    std::string problem;
    if (!writeCacheFile(path, problem)) err_ << "  can't write cache: " << path << ": " << problem << '\n';
    err_ << "SAVE DONE" << '\n' << std::flush;
}

bool CommandLoop::writeCacheFile(const std::string& path, std::string& problem)
{
    std::string target;
    if (!resolveWriteTarget(path, target, problem)) return false;
    // Named after the process, so that two sessions saving the same cache do not write into
    // one temporary file.
    const std::string temporary = target + "." + std::to_string(::getpid()) + ".tmp";
    OutputFileBuffer file;
    if (!file.open(temporary, problem)) return false;
    std::stringbuf body(std::ios::out);
    {
        BinIOStream stream(body, BinIOStream::writing);
        modules_.writeCache(stream, classes_);
        stream.finish();
    }
    const std::string bytes = withCacheChecksum(body.str());
    file.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file.close(problem) && replaceWithWritten(temporary, target, problem)) return true;
    std::remove(temporary.c_str());
    return false;
}

void CommandLoop::loadCache()
{
    std::string path;
    if (!readArgument("load", "cache file name", path).empty()) return;
    err_ << "LOAD " << path << '\n' << std::flush;
    std::string bytes;
    std::string problem;
    // No such file loads nothing, without a word: a first session has no saved state yet.
    const bool opened = readWholeFile(path, bytes, problem);
    if (opened && !problem.empty()) {
        err_ << ">>> Error: " << '\n' << "can't load " << path << ": " << problem << '\n' << std::flush;
    } else if (opened) {
        try {
            // A whole read into empty tables first: a corrupt file changes nothing.
            ModuleHash probeModules;
            ClassTable probeClasses;
            readCacheFile(bytes, probeModules, probeClasses);
            readCacheFile(bytes, modules_, classes_);
        } catch (const BinIOError& error) {
            err_ << ">>> Error: " << '\n' << error << '\n' << std::flush;
        } catch (const ParserError& error) {
            err_ << ">>> Error: " << '\n' << error << '\n' << std::flush;
        } catch (const std::exception& error) {
            err_ << ">>> Error: " << '\n' << "can't load " << path << ": " << error.what() << '\n' << std::flush;
        }
    }
    classes_.resolveAll();
}

void CommandLoop::listRegenerations()
{
    for (const auto& entry : modules_)
        if (entry.value->regenerate()) reply(entry.key);
    reply("*DONE*");
}

void CommandLoop::deleteModule()
{
    std::string name;
    if (!readArgument("deleted", "source name", name).empty()) return;
    if (modules_.currentModule() != nullptr && modules_.currentModule()->sourceName() == name)
        modules_.setCurrentModule(nullptr);
    // What the source defined goes with it: its operators and its classes.
    if (MutableRefCountPtr<PrologModule> module = modules_.find(name); module.isSet()) {
        revertOperatorChanges(*logicSyntax_, module->operatorLog());
        refreshSystemOperators(*logicSyntax_);
        // Its method clauses go too: what names them is translated again.
        if (forgetImplementations(classes_, module.get(), {})) module->markDependentsForRegeneration();
    }
    classes_.beginSource(name);
    forgetRemovedClasses(name, nullptr);
    modules_.removeModule(name, err_);
    err_ << std::flush;
}

void CommandLoop::discardTarget()
{
    std::remove(writtenTarget_.c_str());
    targetOpened_ = false;
}

void CommandLoop::deleteTarget()
{
    if (target_.empty() || !targetOpened_) return;
    if (std::remove(writtenTarget_.c_str()) == 0)
        err_ << "  deleting target: " << target_ << '\n';
    else
        err_ << "  can't delete target: " << target_ << '\n';
    targetOpened_ = false;
}

// Reads on to the NUL that ends the current file text, then readies the reader for the next
// command.
void CommandLoop::skipToFileEnd()
{
    if (reader_.end_flag() == 0) {
        for (int c = in_.get(); c != EOF && c != 0; c = in_.get()) {
        }
    }
    reader_.set_end_flag(0);
    reader_.forgetLineEnd();
    reader_.reset_state();
}

void CommandLoop::addUniqueError(const ParserError& error)
{
    for (const auto& known : errors_)
        if (known.equals(error)) return;
    errors_.push_back(error);
}

void dumpCache(const std::string& path, const std::string& pattern, std::ostream& out, std::ostream& err)
{
    err << "LOAD " << path << '\n' << '\n' << std::flush;
    ModuleHash modules;
    ClassTable classes;
    try {
        std::string bytes;
        std::string problem;
        if (!readWholeFile(path, bytes, problem)) return;
        if (!problem.empty()) {
            err << ">>> Error: " << '\n' << "can't load " << path << ": " << problem << '\n';
            return;
        }
        readCacheFile(bytes, modules, classes);
        classes.resolveAll();
        if (pattern != "depend") {
            modules.listDefinesMatching(out, pattern);
        } else {
            for (const auto& entry : modules) {
                err << entry.key << '\n';
                for (PrologModule* dependent : entry.value->dependents())
                    err << "      * "
                        << (dependent->sourceName().empty() ? dependent->moduleName() : dependent->sourceName())
                        << '\n';
            }
        }
        classes.printDeclarations(out, pattern);
    } catch (const ParserError& error) {
        err << ">>> Error: " << '\n' << error << '\n';
    } catch (const BinIOError& error) {
        err << ">>> Error: " << '\n' << error << '\n';
    }
    out << std::flush;
}
