// The local image-classification setting on the data page: off by default,
// each change saved at once and read by the next intake run.
import { useEffect, useId, useState } from 'react';
import { LoaderCircle } from 'lucide-react';
import { useBusyLabel } from '../../core/exclusive';
import {
  DEFAULT_LOCAL_AI_SETTING,
  isLocalAiModel,
  LOCAL_AI_MODELS,
  LOCAL_AI_SETTINGS_TEXT as T,
  readLocalAiSetting,
  writeLocalAiSetting,
  type LocalAiSetting,
} from '../../received/local_ai_setting';
import { SelectBox } from '../ui/SelectBox';

export function LocalAiSettings() {
  const id = useId();
  const busyLabel = useBusyLabel();
  const [setting, setSetting] = useState<LocalAiSetting>(DEFAULT_LOCAL_AI_SETTING);
  const [loaded, setLoaded] = useState(false);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState('');

  useEffect(() => {
    let live = true;
    readLocalAiSetting().then(
      (stored) => {
        if (!live) return;
        setSetting(stored);
        setLoaded(true);
      },
      () => {
        if (!live) return;
        setMessage(T.loadFailed);
        setLoaded(true);
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const disabled = !loaded || saving || busyLabel !== null;

  async function save(next: LocalAiSetting) {
    const before = setting;
    setSetting(next);
    setSaving(true);
    try {
      await writeLocalAiSetting(next);
      setMessage(T.saved);
    } catch {
      // What is shown stays what is stored.
      setSetting(before);
      setMessage(T.saveFailed);
    } finally {
      setSaving(false);
    }
  }

  const status = saving ? T.saving : message;
  return (
    <div className="space-y-3" data-testid="local-ai-settings" aria-busy={!loaded || saving}>
      <h3 className="font-bold text-gray-900">{T.heading}</h3>
      <p className="text-sm text-gray-700">{T.explanation}</p>
      <div className="flex flex-wrap items-center gap-x-6 gap-y-3">
        <label htmlFor={`${id}-enabled`} className="inline-flex items-center gap-2 text-sm text-gray-900">
          <input
            id={`${id}-enabled`}
            type="checkbox"
            className="h-4 w-4"
            checked={setting.enabled}
            disabled={disabled}
            onChange={(e) => void save({ ...setting, enabled: e.target.checked })}
          />
          {T.enable}
        </label>
        <div className="flex items-center gap-2">
          <label htmlFor={`${id}-model`} className="text-sm font-medium text-gray-700">
            {T.model}
          </label>
          <SelectBox
            id={`${id}-model`}
            className="rounded-md border border-gray-300 bg-white px-2 py-1.5 text-sm disabled:opacity-50"
            value={setting.model}
            disabled={disabled}
            onChange={(e) => {
              if (isLocalAiModel(e.target.value)) void save({ ...setting, model: e.target.value });
            }}
          >
            {LOCAL_AI_MODELS.map((m) => (
              <option key={m} value={m}>
                {m}
              </option>
            ))}
          </SelectBox>
        </div>
      </div>
      <p className="text-sm text-gray-600">{T.note}</p>
      <p role="status" className="flex min-h-5 items-center gap-1.5 text-sm text-gray-700" data-testid="local-ai-status">
        {saving && <LoaderCircle className="h-4 w-4 animate-spin" aria-hidden />}
        {status}
      </p>
    </div>
  );
}
