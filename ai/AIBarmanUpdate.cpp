#include "ai/AIBarman.h"

void AIBarman::update(Kob_Draxo*, float) {}
