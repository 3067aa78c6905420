// A headless host, a project folder written by the project writer, and the mixer's capture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/PathResolver.h"
#include "platform/host/AudioMixer.h"
#include "platform/host/headless/HeadlessHost.h"
#include "tools/pack/FilesSection.h"
#include "tools/pack/Output.h"
#include "tools/pack/Project.h"
#include "tools/pack/SoundsSection.h"
#include "tools/pack/TempFolder.h"

namespace kestu::testing {

class AudioFixture : public ::testing::Test {
protected:
    AudioFixture() : scoped_(host) { host.SetBoxSink(nullptr); }
    ~AudioFixture() override { GetMixer().SetCapture(nullptr); }

    // Writes the project and makes it the resolver's project folder.
    void WriteProject() {
        std::vector<std::string> errors;
        ASSERT_TRUE(project.Write(Game(), errors)) << (errors.empty() ? "" : errors[0]);
        GetPathResolver().SetProjectFolder(Game().string());
    }
    std::filesystem::path Game() const { return folder.Path() / "game"; }

    // From now on every frame the mixer renders is kept in `captured`.
    void Capture() {
        captured.clear();
        GetMixer().SetCapture(&captured);
    }
    // Moves the fake clock, so the mixer renders that much more.
    void Advance(double ms) {
        host.AdvanceMs(ms);
        GetMixer().CatchUp();
    }

    HeadlessHost host;
    pack::TempFolder folder;
    pack::Project project;
    pack::SoundsSection& sounds = project.Get<pack::SoundsSection>();
    pack::FilesSection& files = project.Get<pack::FilesSection>();
    SampleBlock captured;

private:
    ScopedHost scoped_;
};

}  // namespace kestu::testing
