// The company form: adding and editing the own company and subcontractors.
import { useMemo, useState } from 'react';
import { FormHeader, useMasterForm } from './MasterPage';
import { formatCcusId, digitsOnly } from '../../data/ccus';
import type { CompanyRecord } from '../../data/records';
import { isSampleName } from '../../data/sample_name';
import { ScrollIntoView } from '../ui/ScrollIntoView';
import { COMPANY_FORM_COLUMNS, FISCAL_MONTH_OPTIONS, INSURANCE_STATUS_OPTIONS, LICENSE_TYPE_OPTIONS } from './company_form_options';
import { validateCompanyInput } from './form_validation';
import {
  CheckField,
  Fieldset,
  MasterFieldsProvider,
  MessageList,
  SelectField,
  SubmitButtons,
  TextField,
  useDirtyReport,
  type MasterValues,
} from './MasterForm';
import { currentOwnProfile, engineerCandidatesFromProfile } from '../../profile/own_profile';

export interface CompanySaveOptions {
  syncShared: boolean;
}

export interface CompanyFormProps {
  company?: CompanyRecord | null;
  onSave: (values: MasterValues, options: CompanySaveOptions) => void;
  onCancel: () => void;
  saving: boolean;
  /** Told whether the form holds unsaved input, for a page that replaces it. */
  onDirtyChange?: (dirty: boolean) => void;
  otherOwnName?: string | null;
}

function companyFormValues(company: CompanyRecord | null | undefined): MasterValues {
  const v: MasterValues = {};
  for (const c of COMPANY_FORM_COLUMNS) v[c] = company ? String(company[c] ?? '') : '';
  v.is_own_company = company ? (Number(company.is_own_company) === 1 ? 1 : 0) : 0;
  return v;
}

export function CompanyForm({ company, onSave, onCancel, saving, otherOwnName, onDirtyChange }: CompanyFormProps) {
  const alreadyOwn = Number(company?.is_own_company) === 1;
  const [sync, setSync] = useState(() => !isSampleName(String(company?.company_name ?? '')) && (alreadyOwn || !otherOwnName));
  const form = useMasterForm(() => companyFormValues(company), '会社', onCancel, {
    saving,
    validate: validateCompanyInput,
    onValid: (clean) => onSave(clean, { syncShared: clean.is_own_company === 1 && sync }),
  });
  const { values, set, check, guard, formProps } = form;
  useDirtyReport(guard.dirty, onDirtyChange);
  const editing = !!company;
  const idPrefix = 'company';

  const managers = useMemo(
    () => (values.is_own_company === 1 ? engineerCandidatesFromProfile(currentOwnProfile(), 'employment_manager') : []),
    [values.is_own_company],
  );

  const ccus = String(values.ccus_jigyousha_id ?? '');
  const ccusFormatted = formatCcusId(ccus);
  const own = values.is_own_company === 1;

  return (
    <ScrollIntoView>
      <section aria-labelledby="company-form-title" className="space-y-4 rounded-lg border border-gray-200 bg-white p-5 shadow-sm">
        <FormHeader titleId="company-form-title" title={editing ? '会社情報を編集' : '新規会社登録'} onClose={guard.requestClose} />
        {check && <MessageList errors={check.errors} warnings={check.warnings} />}
        <MasterFieldsProvider value={{ idPrefix, values, set, messages: check?.fields ?? {} }}>
          <form {...formProps} className="space-y-4">
            <Fieldset legend="基本情報">
              <TextField name="company_name" label="会社名" required />
              <TextField name="representative" label="代表者名" required />
              <div className="md:col-span-2 space-y-2">
                <CheckField name="is_own_company" label="この会社を自社として設定" note="（作業員名簿などの作成会社欄に使用・常に1社のみ）" />
                {own && (
                  <div className="space-y-1 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900">
                    <label className="flex items-center gap-2 font-medium">
                      <input type="checkbox" className="h-4 w-4" checked={sync} onChange={(e) => setSync(e.target.checked)} />
                      自社情報にも反映する
                    </label>
                    <p className="text-xs">
                      自社情報はインストール済みの Obrivan 製品すべてで使われます。営業所・担当者・口座などは［設定とデータ］→［自社情報］で入れます。
                    </p>
                    {!alreadyOwn && otherOwnName && <p className="text-xs font-medium">保存すると、いままでの自社（{otherOwnName}）の印は外れます。</p>}
                  </div>
                )}
              </div>
              <TextField name="postal_code" label="郵便番号" placeholder="000-0000" kind="fold" />
              <TextField name="address" label="住所" />
              <TextField name="phone" label="電話番号" kind="fold" />
              <TextField name="fax" label="FAX" kind="fold" />
            </Fieldset>
            <Fieldset legend="建設業許可">
              <TextField name="license_number" label="許可番号" />
              <SelectField name="license_type" label="許可区分" options={LICENSE_TYPE_OPTIONS} />
              <TextField name="license_expiry" label="許可期限" kind="date" />
              <SelectField name="fiscal_month" label="決算月" options={FISCAL_MONTH_OPTIONS} />
              <p className="md:col-span-2 text-xs text-gray-500">※ 決算月を登録すると、決算後の経営事項審査の受審時期をホームで通知します</p>
            </Fieldset>
            <Fieldset legend="保険・共済">
              <TextField name="insurance_number" label="労働保険番号" kind="fold" />
              <TextField name="social_insurance_number" label="社会保険番号" kind="fold" />
              <TextField name="retirement_fund_number" label="建退共番号" kind="fold" />
              <div className="md:col-span-2 space-y-1">
                <h3 className="text-sm font-bold text-gray-800">任意保険（労災上乗せ保険・請負業者賠償責任保険）</h3>
                <p className="text-xs text-gray-500">
                  元請から加入を確認されたときに答えられるよう控えておきます（提出依頼で求められる項目です）。加入していない保険は保険会社の欄に「未加入」と入れます。満了日を入れると、ホームの期限通知に出ます。
                </p>
              </div>
              <h4 className="md:col-span-2 text-sm font-medium text-gray-700">労災上乗せ保険（法定外補償）</h4>
              <TextField name="extra_insurance_company" label="保険会社" />
              <TextField name="extra_insurance_number" label="証券番号" />
              <TextField name="extra_insurance_expiry" label="満了日" kind="date" />
              <h4 className="md:col-span-2 text-sm font-medium text-gray-700">請負業者賠償責任保険</h4>
              <TextField name="liability_insurance_company" label="保険会社" />
              <TextField name="liability_insurance_number" label="証券番号" />
              <TextField name="liability_insurance_expiry" label="満了日" kind="date" />
            </Fieldset>
            <Fieldset legend="様式記載項目（再下請負通知書・施工体制台帳）">
              <TextField name="license_trades" label="許可業種" placeholder="例: とび・土工、鋼構造物" />
              <TextField name="license_renewal_date" label="許可（更新）年月日" kind="date" />
              <SelectField name="health_insurance_status" label="健康保険 加入状況" options={INSURANCE_STATUS_OPTIONS} />
              <SelectField name="pension_status" label="厚生年金 加入状況" options={INSURANCE_STATUS_OPTIONS} />
              <SelectField name="emp_insurance_status" label="雇用保険 加入状況" options={INSURANCE_STATUS_OPTIONS} />
              <TextField name="office_symbol" label="事業所整理記号" />
              <TextField name="employment_manager" label="雇用管理責任者名" list={managers.length > 0 ? 'company-managers' : undefined} />
              {managers.length > 0 && (
                <datalist id="company-managers">
                  {managers.map((m) => (
                    <option key={m.name} value={m.name} />
                  ))}
                </datalist>
              )}
              <TextField
                name="ccus_jigyousha_id"
                label="CCUS事業者ID"
                kind="fold"
                hint={
                  <>
                    建設キャリアアップシステムの事業者ID。施工体制台帳・再下請負通知書に印字されます（任意）。
                    {ccus !== '' && ccusFormatted !== digitsOnly(ccus) && <span className="block">確認用: {ccusFormatted}</span>}
                  </>
                }
              />
            </Fieldset>
            <SubmitButtons editing={editing} saving={saving} onCancel={guard.requestClose} />
          </form>
        </MasterFieldsProvider>
        {guard.dialog}
      </section>
    </ScrollIntoView>
  );
}
