// The writer of generated logic-program text: declarations, clause heads, the layout of clause
// bodies, and the generated form of module calls. Output can be switched off while a
// translation runs on that will have to be repeated.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "front/pterm.h"
#include "lex/output_file.h"
#include "lex/parser_error.h"

class PredicateDef;
class PrologModule;

// An import declaration as read from a source.
struct ImportRecord {
    std::string name;                 // as read, quotes kept
    std::vector<std::string> specs;   // "p/n" texts
    int kind = 0;                     // 0 use_module, 1 my_use_module
    bool library = false;
};

// One output file at a time, and a switch that silences every write.
class OutputWriter {
public:
    OutputWriter() = default;
    OutputWriter(const OutputWriter&) = delete;
    OutputWriter& operator=(const OutputWriter&) = delete;
    ~OutputWriter() { close(); }

    // Opens the regular file path leads to (a link is followed), emptied, or makes it. False,
    // with problem set, when that is no regular file or cannot be opened.
    bool open(const std::string& path, std::string& problem);
    // False, with problem set, when a write failed: the file does not hold the whole text.
    bool close(std::string& problem);
    // Closes without a word: for a text that is dropped anyway.
    void close();
    // The file being written or last written: the opened path with its links followed.
    const std::string& writtenPath() const { return writtenPath_; }
    bool isOpen() const { return stream_ != nullptr; }
    void setEnabled(bool flag) { enabled_ = flag ? 1 : 0; }
    bool isEnabled() const { return enabled_ != 0 && stream_ != nullptr; }
    std::ostream& stream() { return *stream_; }

    void writeChar(char c);
    void writeNewlines(int n);
    void writeText(const std::string& text);
    void writeTextLine(const std::string& text, int newlines);

private:
    std::unique_ptr<OutputFileBuffer> file_;
    std::unique_ptr<std::ostream> stream_;
    std::string writtenPath_;
    int enabled_ = 0;
};

class PrologSystem : public OutputWriter, public PTermWriter {
public:
    int writeModuleCall(std::ostream& out, const PTermModuleCall& call) override;
    virtual void writeModuleDirective(PrologModule& module);
    virtual void writeHead(PredicateDef& record);
    virtual void writeImport(const ImportRecord& import);
    virtual void writeDirective(PTerm* term);
    virtual void writeQuery(PTerm* term);
    virtual void writeFact(PTerm* term);
    virtual void writeDeclaration(PTerm* term, int kind);
    virtual void writeBodyLine(PTerm* term, int indent);
    virtual void writeBody(std::ostream& out, PTerm* term, int maxPriority, int strict, int indent);
    virtual PTerm* writeIfThenPart(std::ostream& out, PTerm* term, char separator, int indent,
                                   bool parenthesised);
    virtual void writeVariableHead(const std::string& name, int n);

private:
    void writeTerm(PTerm* term, int maxPriority, int strict);
    void writeTermLine(PTerm* term);
    void writeClauseEnd(const std::string& written);
};
