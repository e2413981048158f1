// The worker form: adding and editing a worker, with the insurance findings
// shown while typing and the retirement date kept readable as imported.
import { useState } from 'react';
import { FormHeader, useMasterForm } from './MasterPage';
import { CCUS_LEVELS, formatCcusId } from '../../data/ccus';
import { normalizeDate } from '../../data/dates';
import type { CompanyRecord, WorkerRow } from '../../data/records';
import { action } from '../ui/buttons';
import { ScrollIntoView } from '../ui/ScrollIntoView';
import { ageRestrictionFor, EMPLOYMENT_CATEGORY_UNSET_LABEL, socialInsuranceIssues } from '../../rules/worker_rules';
import { validateWorkerInput } from './form_validation';
import { normalizeFieldValue } from '../ui/form_save';
import { Fieldset, MasterFieldsProvider, MessageList, SelectField, SubmitButtons, TextField, useDirtyReport, type MasterValues } from './MasterForm';
import { dashOptions, INSURANCE_EXEMPT_REASONS, WORKER_NUMBER_COLUMNS, WORKER_OPTIONS, WORKER_TEXT_COLUMNS } from './worker_options';

export interface WorkerFormProps {
  worker?: WorkerRow | null;
  companies: readonly CompanyRecord[];
  onSave: (values: MasterValues) => void;
  onCancel: () => void;
  saving: boolean;
  /** Told whether the form holds unsaved input, for a page that replaces it. */
  onDirtyChange?: (dirty: boolean) => void;
}

function workerFormValues(worker: WorkerRow | null | undefined, companies: readonly CompanyRecord[]): MasterValues {
  const v: MasterValues = {};
  for (const c of WORKER_TEXT_COLUMNS) v[c] = worker ? String(worker[c] ?? '') : '';
  if (worker) for (const c of WORKER_NUMBER_COLUMNS) v[c] = Number(worker[c] ?? 0);
  else Object.assign(v, { company_id: companies[0]?.id ?? 0, employment_insurance: 1, kentaikyo: 0, chutaikyo: 0 });
  return v;
}

const EMPLOYMENT = [
  ['1', '加入'],
  ['0', '未加入'],
] as const;
const HAS = [
  ['0', '無'],
  ['1', '有'],
] as const;
const LEVELS = [['', '-'], ...CCUS_LEVELS.map((l) => [String(l.value), `レベル${l.value}（${l.cardColour}）— ${l.note}`] as const)] as const;

export function WorkerForm({ worker, companies, onSave, onCancel, saving, onDirtyChange }: WorkerFormProps) {
  // The age warning above the form follows the birth date as last left (or
  // saved), not each key: appearing mid-typing it would push the fields down.
  const [ageBirthDate, setAgeBirthDate] = useState(() => String(worker?.birth_date ?? ''));
  const form = useMasterForm(() => workerFormValues(worker, companies), '作業員', onCancel, {
    saving,
    validate: (clean) => {
      setAgeBirthDate(String(clean.birth_date ?? ''));
      return validateWorkerInput(clean);
    },
    onValid: onSave,
    firstField: 'select, input',
  });
  const { values, set, check, guard, formProps } = form;
  useDirtyReport(guard.dirty, onDirtyChange);
  const editing = !!worker;

  const companyOptions = companies.map((c) => [String(c.id), c.company_name] as const);
  // A company deleted since the form opened stays chosen, named for what it is.
  const chosenCompany = String(values.company_id);
  if (chosenCompany !== '0' && !companies.some((c) => String(c.id) === chosenCompany))
    companyOptions.unshift([chosenCompany, '削除された会社（選び直してください）']);
  const health = String(values.health_insurance_type);
  const pension = String(values.pension_type);
  const reason = String(values.insurance_exempt_reason);
  const showReason = Number(values.employment_insurance) === 0 || health === '適用除外' || pension === '適用除外' || reason !== '';
  const findings = socialInsuranceIssues(values);
  const finding = ageRestrictionFor(worker?.id ?? 0, `${values.last_name} ${values.first_name}`, ageBirthDate);
  const ccus = String(values.ccus_id);

  return (
    <ScrollIntoView>
      <section aria-labelledby="worker-form-title" className="space-y-4 rounded-lg border border-gray-200 bg-white p-5 shadow-sm">
        <FormHeader titleId="worker-form-title" title={editing ? '作業員情報を編集' : '新規作業員登録'} onClose={guard.requestClose} />
        {finding && (
          <div
            className={`rounded-md border p-3 text-sm ${finding.warning_level === 'prohibited' || finding.warning_level === 'check_required' ? 'border-red-300 bg-red-50 text-red-900' : 'border-yellow-300 bg-yellow-50 text-yellow-900'}`}
          >
            <p className="font-bold">
              {finding.warning_level === 'prohibited'
                ? '年少者：危険業務禁止'
                : finding.warning_level === 'check_required'
                  ? '後期高齢者：要確認'
                  : '高年齢者：配慮対象'}
              （{finding.age}歳）
            </p>
            <ul className="mt-1 list-disc pl-5 text-xs">
              {finding.restrictions.map((r) => (
                <li key={r}>{r}</li>
              ))}
            </ul>
          </div>
        )}
        {check && <MessageList errors={check.errors} warnings={check.warnings} />}
        <MasterFieldsProvider value={{ idPrefix: 'worker', values, set, messages: check?.fields ?? {} }}>
          <form
            {...formProps}
            className="space-y-4"
            onBlur={(e) => {
              if (e.target instanceof HTMLInputElement && e.target.dataset.field === 'birth_date') setAgeBirthDate(normalizeFieldValue('date', e.target.value));
            }}
          >
            <Fieldset legend="所属">
              <SelectField name="company_id" label="所属会社" options={companyOptions} numeric required />
            </Fieldset>
            <Fieldset legend="氏名">
              <TextField name="last_name" label="姓" required />
              <TextField name="first_name" label="名" required />
              <TextField name="last_name_kana" label="姓（カナ）" />
              <TextField name="first_name_kana" label="名（カナ）" />
            </Fieldset>
            <Fieldset legend="個人情報">
              <TextField name="birth_date" label="生年月日" kind="date" required />
              <SelectField name="gender" label="性別" options={dashOptions(WORKER_OPTIONS.gender)} />
              <SelectField name="blood_type" label="血液型" options={dashOptions(WORKER_OPTIONS.blood_type)} />
              <TextField name="postal_code" label="郵便番号" kind="fold" placeholder="000-0000" />
              <TextField name="address" label="住所" />
              <TextField name="phone" label="電話番号" kind="fold" />
              <TextField name="health_check_date" label="健康診断日" kind="date" />
            </Fieldset>
            <Fieldset legend="緊急連絡先">
              <TextField name="emergency_contact" label="氏名" />
              <TextField name="emergency_phone" label="電話番号" kind="fold" />
            </Fieldset>
            <Fieldset legend="保険情報">
              <SelectField name="health_insurance_type" label="健康保険" options={dashOptions(WORKER_OPTIONS.health_insurance_type)} />
              <SelectField name="pension_type" label="年金" options={dashOptions(WORKER_OPTIONS.pension_type)} />
              <SelectField name="employment_insurance" label="雇用保険" options={EMPLOYMENT} numeric />
              {showReason && (
                <div className="md:col-span-2 space-y-1">
                  <SelectField
                    name="insurance_exempt_reason"
                    label="社会保険の適用除外の理由"
                    options={[['', EMPLOYMENT_CATEGORY_UNSET_LABEL], ...INSURANCE_EXEMPT_REASONS.map((r) => [r, r] as const)]}
                  />
                  <p className="text-xs text-gray-500">
                    加入しなくてよい理由かを確かめてから選んでください。記録すると、この作業員の社会保険の確認表示が消えます。名簿の雇用欄は、雇用保険なし・理由ありの場合「適用除外」と印字します。
                  </p>
                </div>
              )}
              {findings.map((f) => (
                <p key={f.code} className="md:col-span-2 text-xs text-amber-800">
                  確認：{f.message}
                </p>
              ))}
            </Fieldset>
            <Fieldset legend="名簿（第5号）項目">
              <TextField name="occupation" label="職種" />
              <TextField name="experience_years" label="経験年数" kind="fold" hint="新規入場者教育記録の「経験年数」欄に印字されます（任意）。" />
              <TextField name="ccus_id" label="技能者ID（CCUS）" kind="fold" hint={ccus !== '' ? `確認用: ${formatCcusId(ccus)}` : undefined} />
              <div>
                <SelectField name="ccus_level" label="CCUS能力評価レベル" options={LEVELS} />
                <p className="mt-1 text-xs text-gray-500">作業員名簿の「Lv」欄に印字されます（任意）。</p>
              </div>
              <TextField name="ccus_expiry" label="CCUSカード有効期限" kind="date" hint="入力すると期限カレンダー・ホームで更新時期を通知します（任意）。" />
              <SelectField name="kentaikyo" label="建設業退職金共済（建退共）" options={HAS} numeric />
              <SelectField name="chutaikyo" label="中小企業退職金共済（中退共）" options={HAS} numeric />
            </Fieldset>
            {editing && <RetirementFieldset value={String(values.retired_at)} set={(v) => set('retired_at', v)} />}
            <SubmitButtons editing={editing} saving={saving} onCancel={guard.requestClose} />
          </form>
        </MasterFieldsProvider>
        {guard.dialog}
      </section>
    </ScrollIntoView>
  );
}

/** The retirement date; a stored text that is not already a plain date stays visible as text. */
function RetirementFieldset({ value, set }: { value: string; set: (v: string) => void }) {
  const normalised = value.trim() === '' ? null : normalizeDate(value);
  const odd = value.trim() !== '' && normalised !== value;
  return (
    <Fieldset legend="在籍">
      <div className="md:col-span-2 space-y-2">
        <div className={odd ? 'rounded-md border-2 border-orange-400 p-2' : ''}>
          <TextField name="retired_at" label="退職日" kind={odd ? 'text' : 'date'} />
        </div>
        {odd && (
          <p className="text-xs text-orange-800">
            {normalised ? `日付の欄に出せない書き方です（${normalised} と読めます）。` : '日付として読めない値です。'}
            退職として扱われ、作業員の一覧から外れています。
            {normalised ? '［日付に直す］' : '日付（例: 2026-04-01）に書き直す'}
            か、［在籍に戻す］を押してください。
          </p>
        )}
        <div className="flex gap-2">
          {odd && normalised && (
            <button type="button" {...action('secondary', 'px-2 py-1')} onClick={() => set(normalised)}>
              日付に直す
            </button>
          )}
          <button type="button" {...action('secondary', 'px-2 py-1')} onClick={() => set('')}>
            在籍に戻す
          </button>
        </div>
        <p className="text-xs text-gray-500">
          辞めた人は削除せず、退職日を入れてください。作業員の一覧・工事に入れる人の候補・期限の通知から外れます
          （資格と、これまでの工事への登録の記録は残ります）。空欄に戻すと在籍に戻ります。
        </p>
      </div>
    </Fieldset>
  );
}
