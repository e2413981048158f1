// "出力の設定": the photo choice, the two checks, the form standard and, in
// the documents section, the options the generators read. The checks stay
// mounted while the settings are folded, because the list shows their results;
// everything else is drawn only when open. Every change applies at once.
import { useEffect, useId, useState, useSyncExternalStore, type ReactNode } from 'react';
import { ChevronDown, ChevronUp } from 'lucide-react';
import { todayIso } from '../../data/dates';
import {
  activeFormStandardId,
  formOptions,
  onFormOptionsChange,
  onFormStandardChange,
  setActiveFormStandard,
  setFormOption,
  type DiagramPaper,
  type TranslationLang,
} from '../../output/form_options';
import { listFormStandards, verificationAge } from '../../output/form_standards';
import { hasCustomFormOptions } from '../../output/documents_tab_model';
import { TRANSLATION_LANGUAGES } from '../../output/translations';
import { FixedItemsEditor } from '../settings/FixedItemsEditor';
import { action } from '../ui/buttons';
import { SelectBox } from '../ui/SelectBox';

const subscribeOptions = (cb: () => void) => onFormOptionsChange(cb);
const subscribeStandard = (cb: () => void) => onFormStandardChange(cb);

/** The form options and the standard, redrawn whenever either changes anywhere. */
export function useFormSettings() {
  const options = useSyncExternalStore(subscribeOptions, formOptions, formOptions);
  const standardId = useSyncExternalStore(subscribeStandard, activeFormStandardId, activeFormStandardId);
  return { options, standardId };
}

const BADGE: Record<string, string> = {
  ok: 'border-green-300 bg-green-50 text-green-800',
  warn: 'border-amber-300 bg-amber-50 text-amber-900',
  stale: 'border-red-300 bg-red-50 text-red-800',
};
const SELECT = 'rounded-md border border-gray-300 bg-white px-2 py-1 text-sm';

export interface OutputSettingsProps {
  section: 'documents' | 'signs';
  photos: boolean;
  /** The photo choice, drawn when the settings are open. */
  photoPicker: ReactNode;
  /** The two check panels, kept mounted. */
  checks: ReactNode;
}

export function OutputSettings({ section, photos, photoPicker, checks }: OutputSettingsProps) {
  const id = useId();
  const [open, setOpen] = useState(false);
  const [editingItems, setEditingItems] = useState(false);
  const { options, standardId } = useFormSettings();
  const [today, setToday] = useState(todayIso);
  useEffect(() => {
    if (open) setToday(todayIso());
  }, [open]);
  const custom = hasCustomFormOptions(options, standardId, photos);
  const standards = listFormStandards();
  const standard = standards.find((s) => s.id === standardId) ?? standards[0];
  const age = verificationAge(standard, today);

  return (
    <div data-output-settings>
      <button type="button" {...action('link')} aria-expanded={open} aria-controls={`${id}-body`} onClick={() => setOpen((v) => !v)}>
        {open ? <ChevronUp className="h-4 w-4" aria-hidden /> : <ChevronDown className="h-4 w-4" aria-hidden />}
        出力の設定
        {custom && (
          <span className="ml-1 rounded-full bg-amber-100 px-2 py-0.5 text-xs font-medium text-amber-900" data-settings-changed>
            設定を変更中
          </span>
        )}
      </button>
      <div id={`${id}-body`} hidden={!open} className="mt-2 space-y-4 rounded-md border border-blue-100 bg-blue-50 p-3 text-sm text-gray-700">
        {open && photoPicker}
        <div className="space-y-2">{checks}</div>
        {open && (
          <div className="space-y-2" data-form-standard>
            <span className="inline-flex flex-wrap items-center gap-2">
              <label htmlFor={`${id}-std`} className="font-medium text-gray-800">
                様式の種類:
              </label>
              <SelectBox id={`${id}-std`} className={SELECT} value={standard.id} onChange={(e) => setActiveFormStandard(e.target.value)}>
                {standards.map((s) => (
                  <option key={s.id} value={s.id}>
                    {s.name}
                  </option>
                ))}
              </SelectBox>
              <span className={`rounded-full border px-2 py-0.5 text-xs font-medium ${BADGE[age.level]}`} data-verification={age.level}>
                {age.level === 'ok' ? '✓ ' : '⚠ '}
                {age.label}
              </span>
            </span>
            <p>
              {standard.adoptedBasis}（確認日 {standard.lastVerified}）
            </p>
            <p className="text-gray-600">{standard.officialNote}</p>
            <p
              className={standard.requiresPermission ? 'rounded-md border border-red-300 bg-red-50 p-2 font-medium text-red-800' : 'text-gray-600'}
              data-legal-note
            >
              {standard.legalNote}
            </p>
          </div>
        )}
        {open && section === 'documents' && (
          <div className="space-y-3 border-t border-blue-100 pt-3">
            <label className="flex items-start gap-2">
              <input
                type="checkbox"
                className="mt-0.5"
                checked={options.subNoticeIncludeForeign}
                onChange={(e) => setFormOption('subNoticeIncludeForeign', e.target.checked)}
              />
              再下請負通知書に「外国人（技能実習/特定技能）の従事」欄を載せる
            </label>
            <div>
              <button type="button" {...action('secondary', 'px-3 py-1')} onClick={() => setEditingItems(true)}>
                定型項目（計画書・教育）を編集
              </button>
            </div>
            <div className="space-y-1">
              <span className="inline-flex items-center gap-2">
                <label htmlFor={`${id}-lang`} className="font-medium text-gray-800">
                  外国語を併記:
                </label>
                <SelectBox
                  id={`${id}-lang`}
                  className={SELECT}
                  value={options.translationLang}
                  onChange={(e) => setFormOption('translationLang', e.target.value as TranslationLang)}
                >
                  <option value="">なし（日本語のみ）</option>
                  {TRANSLATION_LANGUAGES.map((l) => (
                    <option key={l.code} value={l.code}>
                      {l.label}
                    </option>
                  ))}
                </SelectBox>
              </span>
              <p className="text-gray-600">
                新規入場者教育記録・安全衛生計画書の決まった文に、選んだ言語の参考訳を添えます（訳は未監修で、日本語の原文が正です）。
              </p>
            </div>
            <div className="space-y-1">
              <span className="inline-flex flex-wrap items-center gap-3">
                <span className="inline-flex items-center gap-2">
                  <label htmlFor={`${id}-paper`} className="font-medium text-gray-800">
                    施工体系図の用紙:
                  </label>
                  <SelectBox
                    id={`${id}-paper`}
                    className={SELECT}
                    value={options.diagramPaper}
                    onChange={(e) => setFormOption('diagramPaper', e.target.value as DiagramPaper)}
                  >
                    <option value="auto">自動（収まる用紙を選ぶ）</option>
                    <option value="A4">A4 横</option>
                    <option value="A3">A3 横</option>
                  </SelectBox>
                </span>
                <label className="inline-flex items-center gap-2">
                  <input type="checkbox" checked={options.diagramSplit} onChange={(e) => setFormOption('diagramSplit', e.target.checked)} />
                  収まらないときは分割して出す
                </label>
              </span>
              <p className="text-gray-600">
                掲示用に大きく出すときは A3 を選びます。分割すると、のりしろ・トンボ・「2 / 4」の通し番号が付きます（A4 4枚を貼り合わせて A3 相当にできます）。
              </p>
            </div>
          </div>
        )}
      </div>
      {editingItems && <FixedItemsEditor onClose={() => setEditingItems(false)} />}
    </div>
  );
}
