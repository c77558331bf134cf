// Lists preproc's operator table as it starts, one "Priority Type Name" line per operator and
// type, without the translator's own operators: the read-back test compares it with the
// engine's current_op/3 at start-up (tests/roundtrip/clause_roundtrip.py).
#include <iostream>

#include "front/operator_table.h"
#include "lex/string_tokenizer.h"

int main() {
    MutableRefCountPtr<TokenizerSyntax> syntax = makeLogicSyntax();
    for (const std::string& name : syntax->operator_names()) {
        for (int trie : {triePrefix, trieInfix}) {
            StringTokenizer reader(name, syntax.get());
            auto* def = static_cast<const OperatorDef*>(reader.read_operator(trie));
            if (def && def->text() == name && !def->translatorOwn())
                std::cout << def->priority() << ' ' << def->typeWord() << ' ' << name << '\n';
        }
    }
    return 0;
}
