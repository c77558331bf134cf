// The one error type of every reader of the front end: a message, where it happened and
// what was being read.
#pragma once

#include <ostream>
#include <string>

#include "lex/source_position.h"

class ParserError {
public:
    ParserError(std::string message, SourcePosition position, const char* context = nullptr)
        : message_(std::move(message)), context_(context ? context : ""), position_(position) {}
    ParserError(std::string message, SourcePosition position, std::string context)
        : message_(std::move(message)), context_(std::move(context)), position_(position) {}

    const std::string& message() const { return message_; }
    const std::string& context() const { return context_; }
    const SourcePosition& position() const { return position_; }

    // message " at " position [", while reading '" context "'"]
    void print(std::ostream& out) const;
    std::string toString() const;
    bool equals(const ParserError& other) const {
        return message_ == other.message_ && context_ == other.context_ && position_ == other.position_;
    }

private:
    std::string message_;
    std::string context_;
    SourcePosition position_;
};

std::ostream& operator<<(std::ostream& out, const ParserError& error);
