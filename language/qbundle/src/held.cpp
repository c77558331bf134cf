// Shared references to counted objects.
#include "qbundle/held.h"

namespace qbundle {

void hold(nodemetrics::CountedObject *object) { object->retain(); }
void let_go(nodemetrics::CountedObject *object) { object->release(); }

}  // namespace qbundle
