#include "ai/AIBarman.h"

void AIBarman::greetPlayer() {}
void AIBarman::offerWeapons() {}
void AIBarman::tellNews() {}
void AIBarman::onAntagonistVisit() {}
