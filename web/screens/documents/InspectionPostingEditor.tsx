// The editor of the monthly inspection sheets and the fill-in postings: a
// few fields beside the finished page, saved as a PDF and recorded in the
// project's document history. Nothing typed here is stored.
import { useEffect, useId, useMemo, useRef, useState } from 'react';
import { runExclusive } from '../../core/exclusive';
import { EXCLUSIVE_LABELS } from '../../core/exclusive_labels';
import { describeError } from '../../core/errors';
import { defaultSavePath } from '../../core/file_names';
import { todayIso } from '../../data/dates';
import { getProjectCompanies } from '../../data/db_projects';
import { addDocumentRecord } from '../../data/db_requests';
import type { ProjectRecord } from '../../data/records';
import { save as saveDialog } from '../../host/dialog';
import { writeFile } from '../../host/fs';
import {
  INSPECTION_CHECKLIST_TITLES,
  INSPECTION_KINDS,
  POSTING_KIND_LABELS,
  POSTING_KINDS,
  type InspectionKind,
  type PostingKind,
} from '../../rules/checklist_titles';
import { INSPECTION_CHECKLISTS, isInspectionKind, renderInspectionSheetPdf } from '../../output/inspection_sheets';
import { isPostingKind, renderPostingPdf, type PostingPower } from '../../output/postings';
import { action } from '../ui/buttons';
import { useToast } from '../ui/Toast';
import { LivePdfPreview } from './LivePdfPreview';
import { SelectBox } from '../ui/SelectBox';
import { ui } from '../../core/terminology';
import { withinChars } from '../../core/char_limit';

export type InspectionSection = 'inspections' | 'postings';

export interface InspectionPostingEditorProps {
  project: ProjectRecord;
  onSaved: () => void;
  section: InspectionSection;
  active: boolean;
  refreshKey?: number | string;
  initialKind?: string;
}

interface EditorCompany {
  id: number;
  name: string;
  own: boolean;
}

export const COMPANY_LOAD_FAILED_TEXT = '会社の一覧を読み込めませんでした。会社名は空欄で出力できます。別のタブへ移って戻ると読み直します。';

const MONTH_PATTERN = /^(\d{4})-(\d{2})$/;

function thisMonth(): string {
  return todayIso().slice(0, 7);
}

/** The first 35 characters of the project name, counted by code point. */
function nameHead(name: string): string {
  return [...name].slice(0, 35).join('');
}

const INPUT = 'w-full rounded-md border border-gray-300 px-2 py-1.5 text-sm';

function Field({ label, children, id }: { label: string; id: string; children: React.ReactNode }) {
  return (
    <div className="space-y-1">
      <label htmlFor={id} className="block text-sm font-medium text-gray-800">
        {label}
      </label>
      {children}
    </div>
  );
}

export function InspectionPostingEditor({ project, onSaved, section, active, refreshKey, initialKind }: InspectionPostingEditorProps) {
  const { toast } = useToast();
  const ids = useId();
  const defaultKind = section === 'postings' ? 'board_manager' : 'scaffold_frame';
  const startKind =
    section === 'postings' ? (isPostingKind(initialKind) ? initialKind : defaultKind) : isInspectionKind(initialKind) ? initialKind : defaultKind;
  const [kind, setKind] = useState<string>(startKind);
  const [month, setMonth] = useState(thisMonth);
  const [companies, setCompanies] = useState<EditorCompany[]>([]);
  const [companiesLoading, setCompaniesLoading] = useState(true);
  const [companyLoadFailed, setCompanyLoadFailed] = useState(false);
  const [companyId, setCompanyId] = useState<number | null>(null);
  const [target, setTarget] = useState('');
  const [inspector, setInspector] = useState('');
  const [primaryName, setPrimaryName] = useState('');
  const [primaryContact, setPrimaryContact] = useState('');
  const [deputyName, setDeputyName] = useState('');
  const [deputyContact, setDeputyContact] = useState('');
  const [power, setPower] = useState<PostingPower>('');
  const [faces, setFaces] = useState<1 | 2>(1);
  const [saving, setSaving] = useState(false);
  const savingRef = useRef(false);
  const firstLoad = useRef(true);

  useEffect(() => {
    if (!active) return;
    let cancelled = false;
    setCompaniesLoading(true);
    getProjectCompanies(project.id).then(
      (rows) => {
        if (cancelled) return;
        const list = rows.map((r) => ({ id: Number(r.company_id), name: String(r.company_name ?? ''), own: Number(r.is_own_company) === 1 }));
        setCompanies(list);
        setCompanyLoadFailed(false);
        setCompanyId((current) => {
          if (firstLoad.current) {
            firstLoad.current = false;
            return list.find((c) => c.own)?.id ?? null;
          }
          return current !== null && list.some((c) => c.id === current) ? current : null;
        });
        setCompaniesLoading(false);
      },
      () => {
        if (cancelled) return;
        setCompanies([]);
        setCompanyId(null);
        setCompanyLoadFailed(true);
        setCompaniesLoading(false);
      },
    );
    return () => {
      cancelled = true;
    };
  }, [project.id, refreshKey, active]);

  const inspection = section === 'inspections';
  const inspectionKind = inspection && isInspectionKind(kind) ? kind : null;
  const postingKind = !inspection && isPostingKind(kind) ? kind : null;
  const companyName = companies.find((c) => c.id === companyId)?.name ?? '';
  const designated = inspectionKind !== null && INSPECTION_CHECKLISTS[inspectionKind].designatedInspector;
  const title = inspectionKind ? INSPECTION_CHECKLIST_TITLES[inspectionKind] : postingKind ? POSTING_KIND_LABELS[postingKind] : '';

  const inputs = useMemo(
    () => ({ kind, month, companyName, target, inspector, primaryName, primaryContact, deputyName, deputyContact, power, faces }),
    [kind, month, companyName, target, inspector, primaryName, primaryContact, deputyName, deputyContact, power, faces],
  );

  const build = useMemo(
    () => async (): Promise<Uint8Array> => {
      if (inspectionKind) {
        const m = MONTH_PATTERN.exec(inputs.month);
        if (!m) throw new Error('対象年月を選んでください。');
        return await renderInspectionSheetPdf({
          kind: inspectionKind,
          year: Number(m[1]),
          month: Number(m[2]),
          projectName: project.project_name,
          companyName: inputs.companyName,
          target: inputs.target,
          designatedInspector: designated ? inputs.inspector : '',
        });
      }
      if (!postingKind) throw new Error('種類を選んでください。');
      return await renderPostingPdf({
        kind: postingKind,
        projectName: project.project_name,
        companyName: postingKind === 'emergency_contacts' ? '' : inputs.companyName,
        target: inputs.target,
        primaryName: inputs.primaryName,
        primaryContact: inputs.primaryContact,
        deputyName: inputs.deputyName,
        deputyContact: inputs.deputyContact,
        power: postingKind === 'board_manager' ? inputs.power : '',
        faces: inputs.faces,
        siteAddress: String(project.site_address ?? ''),
        primeName: String(project.prime_contractor ?? ''),
        siteAgent: String(project.site_agent ?? ''),
      });
    },
    [inspectionKind, postingKind, inputs, project, designated],
  );

  const cacheKey = JSON.stringify([project.id, project.project_name, project.site_address, project.prime_contractor, project.site_agent, inputs]);

  const onSave = async () => {
    if (savingRef.current || companiesLoading) return;
    savingRef.current = true;
    setSaving(true);
    try {
      await runExclusive(EXCLUSIVE_LABELS.inspectionPdf, async () => {
        const bytes = await build();
        const suffix = inspectionKind ? month : todayIso();
        const path = await saveDialog({
          filters: [{ name: 'PDF', extensions: ['pdf'] }],
          defaultPath: await defaultSavePath(`${nameHead(project.project_name)}_${title}_${suffix}.pdf`),
        });
        if (!path) return;
        await writeFile(path, bytes);
        await addDocumentRecord(project.id, inspectionKind ? 'inspection_sheet' : 'posting_form', path);
        onSaved();
        toast(ui`${title} を保存しました: ${path}`, 'success');
      });
    } catch (e) {
      toast(ui`点検表・掲示物の出力エラー: ${describeError(e)}`, 'error');
    } finally {
      savingRef.current = false;
      setSaving(false);
    }
  };

  const id = (name: string) => `${ids}-${name}`;
  const kinds: readonly (InspectionKind | PostingKind)[] = inspection ? INSPECTION_KINDS : POSTING_KINDS;
  const kindLabel = (k: string) => (inspection ? INSPECTION_CHECKLIST_TITLES[k as InspectionKind] : POSTING_KIND_LABELS[k as PostingKind]);

  return (
    <div className="grid min-w-0 gap-4 lg:grid-cols-[minmax(0,22rem)_minmax(0,1fr)]" data-inspection-posting-editor={section}>
      <section aria-labelledby={id('title')} className="min-w-0 space-y-3 rounded-lg border border-gray-200 bg-white p-4 shadow-sm">
        <h3 id={id('title')} className="text-base font-semibold">
          点検表・掲示物のPDF作成
        </h3>
        <p className="text-xs text-gray-600">点検表はA4横、掲示物はA4縦です。空欄は手書き用の枠で出せます。ここで入力した内容は保存しません。</p>
        <Field label="種類" id={id('kind')}>
          <SelectBox id={id('kind')} className={INPUT} value={kind} onChange={(e) => setKind(e.target.value)}>
            {kinds.map((k) => (
              <option key={k} value={k}>
                {kindLabel(k)}
              </option>
            ))}
          </SelectBox>
        </Field>
        {postingKind !== 'emergency_contacts' && (
          <Field label="会社" id={id('company')}>
            <SelectBox
              id={id('company')}
              className={INPUT}
              value={companyId === null ? '' : String(companyId)}
              onChange={(e) => setCompanyId(e.target.value === '' ? null : Number(e.target.value))}
            >
              <option value="">空欄（手書き）</option>
              {companies.map((c) => (
                <option key={c.id} value={c.id}>
                  {c.name}
                  {c.own ? '（自社）' : ''}
                </option>
              ))}
            </SelectBox>
            {companyLoadFailed && (
              <p className="text-xs text-red-700" role="alert">
                {COMPANY_LOAD_FAILED_TEXT}
              </p>
            )}
          </Field>
        )}
        {inspection && (
          <>
            <Field label="対象年月" id={id('month')}>
              <input id={id('month')} type="month" className={INPUT} min="1900-01" max="9999-12" value={month} onChange={(e) => setMonth(e.target.value)} />
            </Field>
            <Field label="対象（場所・盤番号／名称）" id={id('target')}>
              <input id={id('target')} className={INPUT} value={target} onChange={(e) => setTarget(withinChars(e.target.value, 120))} />
            </Field>
            {designated && (
              <Field label="指名された点検者" id={id('inspector')}>
                <input id={id('inspector')} className={INPUT} value={inspector} onChange={(e) => setInspector(withinChars(e.target.value, 80))} />
              </Field>
            )}
            <p className="text-xs text-gray-600">日々の点検結果と点検者の氏名を記入してください。つり足場は第568条により各号の点検も毎日行います。</p>
            {(kind === 'scaffold_mobile' || kind === 'ladder') && (
              <p className="text-xs text-amber-800">移動式足場・脚立等は種類ごとに適用条文の確認が必要です。日々の点検用として出力します。</p>
            )}
          </>
        )}
        {postingKind !== null && postingKind !== 'emergency_contacts' && (
          <>
            <Field label="対象（場所・盤番号／名称）" id={id('target')}>
              <input id={id('target')} className={INPUT} value={target} onChange={(e) => setTarget(withinChars(e.target.value, 80))} />
            </Field>
            <Field label="正の氏名" id={id('primary-name')}>
              <input id={id('primary-name')} className={INPUT} value={primaryName} onChange={(e) => setPrimaryName(withinChars(e.target.value, 80))} />
            </Field>
            <Field label="正の連絡先" id={id('primary-contact')}>
              <input id={id('primary-contact')} className={INPUT} value={primaryContact} onChange={(e) => setPrimaryContact(withinChars(e.target.value, 80))} />
            </Field>
            <Field label="副の氏名" id={id('deputy-name')}>
              <input id={id('deputy-name')} className={INPUT} value={deputyName} onChange={(e) => setDeputyName(withinChars(e.target.value, 80))} />
            </Field>
            <Field label="副の連絡先" id={id('deputy-contact')}>
              <input id={id('deputy-contact')} className={INPUT} value={deputyContact} onChange={(e) => setDeputyContact(withinChars(e.target.value, 80))} />
            </Field>
            {postingKind === 'board_manager' && (
              <Field label="電源" id={id('power')}>
                <SelectBox id={id('power')} className={INPUT} value={power} onChange={(e) => setPower(e.target.value as PostingPower)}>
                  <option value="">未選択（手書き）</option>
                  <option value="single100">単相100V</option>
                  <option value="three200">三相200V</option>
                </SelectBox>
              </Field>
            )}
            <Field label="面数" id={id('faces')}>
              <SelectBox id={id('faces')} className={INPUT} value={String(faces)} onChange={(e) => setFaces(e.target.value === '2' ? 2 : 1)}>
                <option value="1">1面（A4縦）</option>
                <option value="2">2面（上下同じ札・切り取り線）</option>
              </SelectBox>
            </Field>
          </>
        )}
        {postingKind === 'emergency_contacts' && (
          <p className="text-xs text-gray-600">
            工事名・現場住所・元請・現場代理人を登録情報から刷ります。病院・労働基準監督署・元請の連絡先は手書きしてください。
          </p>
        )}
        <button type="button" {...action('primary')} onClick={() => void onSave()} disabled={saving}>
          {saving ? '処理中…' : '保存（PDF）'}
        </button>
      </section>
      <LivePdfPreview cacheKey={cacheKey} generate={build} active={active} allowed={!companiesLoading} />
    </div>
  );
}
