/*
 * Defines the single shared services settings object and its reset to start-up defaults.
 */
#include "services/services_state.h"

services_room_state services_state;

// Assigning a fresh value brings back every member's default, the identity conversion table
// included.
void reset_services_state() { services_state = services_room_state{}; }
