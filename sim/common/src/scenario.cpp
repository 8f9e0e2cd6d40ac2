// scenario.cpp - loading a simulator's scenario from a JSON file or text.
#include "sim_common/scenario.h"

#include <fstream>
#include <sstream>

#include "sim_common/system.h"

namespace zorv::sim {

std::string ReadEnvironment(const char* name) { return system::ReadEnvironment(name); }

ScenarioStore::ScenarioStore(const char* environmentVariable) : variable_(environmentVariable) {}

void ScenarioStore::EnsureLoaded() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (loaded_) return;
    }
    Reload();
}

Json ScenarioStore::Snapshot() {
    EnsureLoaded();
    std::lock_guard<std::mutex> lock(mutex_);
    return document_;
}

bool ScenarioStore::Reload() {
    std::string path = ReadEnvironment(variable_.c_str());
    if (path.empty()) return Install(Json::object(), "(no " + variable_ + ")");
    return LoadFile(path);
}

bool ScenarioStore::LoadFile(const std::string& path) {
    std::ifstream file(system::HostPath(path), std::ios::binary);
    if (!file) return Fail("cannot open scenario file " + path);
    std::ostringstream text;
    text << file.rdbuf();
    Json document = Json::parse(text.str(), nullptr, false, true);
    if (document.is_discarded() || !document.is_object())
        return Fail("scenario file " + path + " is not a JSON object");
    return Install(std::move(document), path);
}

bool ScenarioStore::LoadText(const std::string& text) {
    Json document = Json::parse(text, nullptr, false, true);
    if (document.is_discarded() || !document.is_object()) return Fail("scenario text is not a JSON object");
    return Install(std::move(document), "(text)");
}

bool ScenarioStore::Install(Json document, const std::string& origin) {
    std::lock_guard<std::mutex> serial(loadMutex_);
    LoadListener listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        document_ = document;
        loaded_ = true;
        lastError_.clear();
        ++generation_;
        listener = listener_;
    }
    if (listener) listener(document);
    return true;
}

bool ScenarioStore::Fail(const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    lastError_ = error;
    // A failed first load still counts as loaded (the empty scenario), so that every entry
    // point does not retry the file.
    loaded_ = true;
    return false;
}

std::string ScenarioStore::LastError() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

uint64_t ScenarioStore::Generation() {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

void ScenarioStore::SetLoadListener(LoadListener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

}  // namespace zorv::sim
