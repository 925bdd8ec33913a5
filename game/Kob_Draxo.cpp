#include "game/Kob_Draxo.h"

#include "core/GLHeaders.h"

void Kob_Draxo::shutdown() {
    if (GLScene* scene = currentScene()) scene->exit(this);
}

void Kob_Draxo::update() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLApp::update();
}
