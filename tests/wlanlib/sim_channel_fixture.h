// sim_channel_fixture.h - a clean call channel with the simulated TarskApi.dll installed where
// the loader looks for it. Start() starts the call thread, which loads the simulator.
#ifndef ZORV_TESTS_WLANLIB_SIM_CHANNEL_FIXTURE_H
#define ZORV_TESTS_WLANLIB_SIM_CHANNEL_FIXTURE_H

#include <memory>
#include <string>

#include "support/tarsk_sim_install.h"
#include "wlanlib/channel_fixture.h"

namespace zorv::test {

class SimChannelFixture : public ChannelFixture {
protected:
    void SetUp() override {
        ChannelFixture::SetUp();
        Install("");
    }
    void TearDown() override {
        ChannelFixture::TearDown();
        if (install_) {
            EXPECT_EQ(install_->Outstanding(), 0u) << "lists or wake data were not given back";
            EXPECT_EQ(install_->DoubleFrees(), 0u);
            EXPECT_EQ(install_->InvalidFrees(), 0u);
        }
        install_.reset();
    }
    // Installs the simulator (or one of its variants) in place of the current one.
    void Install(const std::string& variant) {
        install_.reset();
        install_ = std::make_unique<TarskSimInstall>(variant);
        ASSERT_TRUE(install_->Ok()) << install_->Error();
    }
    void Scenario(const std::string& json) { ASSERT_TRUE(install_->LoadScenarioText(json)) << Sim().LastError(); }
    zorv::sim::SimulatorClient& Sim() { return install_->Sim(); }
    TarskSimInstall& Installed() { return *install_; }

    std::unique_ptr<TarskSimInstall> install_;
};

}  // namespace zorv::test

#endif
