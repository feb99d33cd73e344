// The worm table and pi.
#include "game/worm.h"

player_type player[kPlayers];

const float pi = 3.141592f;
