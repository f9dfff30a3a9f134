/*
 * Brings language tables in as text assets, imports them into a language source on the manager's
 * own object and switches the current language. Initialisation finds or adds that source, then
 * loads the default language. A load runs in a fixed order: import, rebuild of the language list,
 * then the switch, which is accepted only for a listed language. The list is the state shared by
 * the duplicate check and both ways of switching, so it must be rebuilt before they can see a new
 * language.
 */
#include "features/lexa_localize_mgr.h"

#include <algorithm>

#include "foundation/kavo_load_helper.h"
#include "foundation/logger.h"
#include "platform/assets/asset.h"
#include "platform/core/format.h"
#include "platform/localization/csv_reader.h"
#include "platform/scene/scene_object.h"

namespace kavo {

using platform::localization::CsvReader;
using platform::localization::ImportMode;
using platform::localization::LocalizationManager;

platform::localization::LanguageSourceData* LexaLocalizeMgr::SourceData() const {
    auto* source = m_LanguageSource.Get();
    return source ? &source->SourceData() : nullptr;
}

void LexaLocalizeMgr::OnEnable() {
    LocalizationManager::AddResourceManager(this);
}

void LexaLocalizeMgr::OnDisable() {
    LocalizationManager::RemoveResourceManager(this);
}

Task<bool> LexaLocalizeMgr::MgrAsyncInit() {
    if (m_DefaultLanguage.empty()) {
        Logger::LogError("必须设置默认语言");
        co_return false;
    }
    auto keep = SharedAs<LexaLocalizeMgr>();
    platform::SceneObject* object = GetSceneObject();
    // The source must be in place before the first load, because the import gives up when there is
    // none.
    m_LanguageSource = object->GetComponent<platform::localization::LanguageSource>();
    if (!m_LanguageSource) m_LanguageSource = object->AddComponent<platform::localization::LanguageSource>();
    m_LanguageSource->SourceData().Awake();
    co_await LoadLanguage(m_DefaultLanguage, true);
    // True also when the default language did not load: the error is logged and other languages may.
    co_return true;
}

Task<void> LexaLocalizeMgr::LoadLanguage(std::string language, bool setCurrent) {
    if (CheckLanguage(language)) {
        Logger::LogError("当前语言已存在 请勿重复加载 " + language);
        co_return;
    }
    // Keeps this object's memory valid across the await even if its other owners let go meanwhile;
    // whether it is still alive as a component is checked separately after the load.
    auto keep = SharedAs<LexaLocalizeMgr>();
    auto asset =
        co_await KAVOLoadHelper::LoadAssetAsync<platform::assets::TextAsset>(GetLanguageAssetName(language));
    if (!asset) {
        Logger::LogError("没有加载到目标语言资源 " + language);
        co_return;
    }
    // Covers each exit from here on, including the one for a destroyed manager. The asset has to
    // outlive the import, which reads its text through a view.
    KAVOLoadHelper::ReleaseOnExit release(asset);
    if (!IsAlive()) co_return;  // destroyed while the asset loaded
    Logger::Log("加载语言成功 " + language);
    // The import comes first because it refreshes the list SetLanguage checks. Passing false there
    // means a table lacking the requested language ends in a logged refusal, not in another load.
    UseLocalizationCSV(asset->Text(), !setCurrent);
    if (setCurrent) SetLanguage(language, false);
}

bool LexaLocalizeMgr::SetLanguage(const std::string& language, bool load) {
    if (CheckLanguage(language)) {
        // An unset current language equals no string, so the first switch goes through.
        if (m_CurrentLanguage == language) return true;
        Logger::Log("设置当前语言 = " + language);
        LocalizationManager::SetCurrentLanguage(language);
        m_CurrentLanguage = language;
        return true;
    }
    if (load) {
        // The result of the load is not reported to the caller; a failure shows only in the log.
        LoadLanguage(language, true).Forget();
        return true;
    }
    Logger::LogError("当前没有这个语言无法切换到此语言 " + language);
    return false;
}

bool LexaLocalizeMgr::SetLanguage(int id) {
    // With three languages loaded, ids 0 to 2 are accepted. An id is a position in the present
    // list, so it may mean another language after a rebuild.
    if (id >= 0 && static_cast<size_t>(id) < m_AllLanguage.size())
        return SetLanguage(m_AllLanguage[static_cast<size_t>(id)], false);
    Logger::LogError("错误的语言ID 无法设定 请检查 {0}  Language.Count = {1}", id,
                     static_cast<int>(m_AllLanguage.size()));
    return false;
}

bool LexaLocalizeMgr::CheckLanguage(std::string_view language) const {
    return std::find(m_AllLanguage.begin(), m_AllLanguage.end(), language) != m_AllLanguage.end();
}

std::string LexaLocalizeMgr::GetLanguageAssetName(std::string_view language) {
    return std::string(LanguageAssetPrefix) + std::string(language);
}

void LexaLocalizeMgr::UseLocalizationCSV(std::string_view text, bool isLocalizeAll) {
    auto* data = SourceData();
    if (!data) {
        Logger::LogError("语言表导入失败 语言源未初始化");
        return;
    }
    auto read = CsvReader::ReadCSV(text, ',');
    // Parse and import failures meet in one string, and the return below leaves the language list
    // as it was.
    std::string error = read.ok ? data->Import_CSV("", read.table, ImportMode::Replace) : read.error;
    if (!error.empty()) {
        Logger::LogError("语言表导入失败 " + error);
        return;
    }
    if (isLocalizeAll) LocalizationManager::LocalizeAll();
    UpdateAllLanguages();
}

void LexaLocalizeMgr::UpdateAllLanguages() {
    m_AllLanguage.clear();
    for (std::string& name : LocalizationManager::GetAllLanguages(true)) {
        // A header row ending in CR LF can leave the last name as "English\r", which would not
        // match "English" in CheckLanguage.
        std::erase_if(name, [](char c) { return c == '\r' || c == '\n'; });
        m_AllLanguage.push_back(std::move(name));
    }
}

std::shared_ptr<platform::EngineObject> LexaLocalizeMgr::LoadFromBundle(std::string_view path,
                                                                        const TypeInfo& assetType) {
    auto asset = KAVOLoadHelper::LoadAsset(std::string_view(), path, assetType);
    if (asset) return asset;
    Logger::LogError("没有加载到目标 " + std::string(path) + "  类型 " + assetType.Name());
    return nullptr;
}

}  // namespace kavo
