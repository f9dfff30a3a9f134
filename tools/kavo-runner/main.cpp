// The headless game runner: steps a world on an accelerated clock and prints what happened.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/format.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/world.h"

int main(int argc, char** argv) {
    int frames = 60;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: kavo-runner [--frames N]\n");
            return 2;
        }
    }
    auto& world = kavo::platform::World::Current();
    kavo::platform::Application::RunStartHooks();  // the game starts with this world
    int updates = 0;
    for (int i = 0; i < frames; ++i) {
        world.Loop().Post(kavo::Phase::Update, [&] { ++updates; });
        world.Step(1.0 / 60.0);
    }
    const auto& clock = world.GetClock();
    kavo::platform::Log::Info(kavo::Format("ran {0} frames, {1} updates, {2:F3} s of game time",
                                           clock.FrameCount(), updates, clock.Time()));
    return 0;
}
