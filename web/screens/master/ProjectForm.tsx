// The project form: registers a project from the projects page and edits it
// from the project page.
import { useMemo, useState } from 'react';
import { formatCcusId } from '../../data/ccus';
import type { ProjectInput, ProjectRecord } from '../../data/records';
import { action } from '../ui/buttons';
import { ScrollIntoView } from '../ui/ScrollIntoView';
import { validateProjectInput, type FormCheckResult } from './form_validation';
import { Fieldset, MasterFieldsProvider, MessageList, SelectField, SubmitButtons, TextField, type MasterValues } from './MasterForm';
import { FormHeader, NameSuggestions, useMasterForm } from './MasterPage';
import { currentOwnProfile, engineerCandidatesFromProfile, mainOfficeOf } from '../../profile/own_profile';
import { conditionTexts, type ProjectConditionKey, type TriText } from './project_conditions';
import { contractAmountIssue, PROJECT_STATUS_OPTIONS, projectFormValues, projectSaveValues } from './project_form_values';
import { ProjectConditionsFields } from './ProjectConditionsFields';

export interface ProjectFormProps {
  /** The project to edit (its latest stored row), or none for a new project. */
  project?: ProjectRecord | null;
  onSave: (values: ProjectInput) => void;
  onCancel: () => void;
  saving: boolean;
}

/** The form's check with the amount's own message added when `money` cannot read it. */
function checkProject(values: MasterValues): FormCheckResult {
  const r = validateProjectInput(values);
  const amount = contractAmountIssue(values.contract_amount);
  if (amount === null) return r;
  return { valid: false, errors: [...r.errors, amount], warnings: r.warnings, fields: { contract_amount: amount, ...r.fields } };
}

export function ProjectForm({ project, onSave, onCancel, saving }: ProjectFormProps) {
  const editing = !!project;
  const [mainOffice] = useState(() => (project ? null : mainOfficeOf(currentOwnProfile())));
  const [opened] = useState(() => projectFormValues(project, mainOffice));
  const form = useMasterForm(() => opened, '工事', onCancel, {
    saving,
    validate: checkProject,
    // `project` is the latest stored row: a condition answered meanwhile on the
    // requests tab wins over the form's untouched copy.
    onValid: (values) => onSave(projectSaveValues(values, opened, project)),
  });
  const { values, set, check, guard, formProps } = form;
  const agents = useMemo(() => engineerCandidatesFromProfile(currentOwnProfile(), 'site_agent').map((a) => a.name), []);

  const sameAsContract = () =>
    form.patch((v) => ({ ...v, subcontract_office_name: v.contract_office_name, subcontract_office_address: v.contract_office_address }));

  const ccus = String(values.ccus_site_id ?? '');

  return (
    <ScrollIntoView>
      <section aria-labelledby="project-form-title" className="space-y-4 rounded-lg border border-gray-200 bg-white p-5 shadow-sm">
        <FormHeader titleId="project-form-title" title={editing ? '工事情報を編集' : '新規工事登録'} onClose={guard.requestClose} />
        {check && <MessageList errors={check.errors} warnings={check.warnings} />}
        <MasterFieldsProvider value={{ idPrefix: 'project', values, set, messages: check?.fields ?? {} }}>
          <form {...formProps} className="space-y-4">
            <Fieldset legend="工事情報">
              <div className="md:col-span-2">
                <TextField name="project_name" label="工事名" required />
              </div>
              <TextField name="client_name" label="発注者" />
              <TextField name="prime_contractor" label="元請会社" />
              <div className="md:col-span-2">
                <TextField name="site_address" label="現場住所" />
              </div>
              <TextField
                name="site_agent"
                label="現場代理人・監督者"
                list={agents.length > 0 ? 'project-site-agents' : undefined}
                hint={`安全衛生計画書・新規入場者教育記録の担当者の欄に印字します。${agents.length > 0 ? ' 自社情報の現場代理人が候補に出ます。' : ''}`}
              />
              <NameSuggestions id="project-site-agents" names={agents} />
              <TextField
                name="ccus_site_id"
                label="CCUS現場ID"
                kind="fold"
                placeholder="14桁の数字（ハイフン・空白は自動で除去）"
                hint={
                  <>
                    建設キャリアアップシステムで現場を登録したときの現場IDです。施工体制台帳に印字します（任意）。
                    {ccus.trim() !== '' && <span className="block">確認用: {formatCcusId(ccus)}</span>}
                  </>
                }
              />
              <TextField name="start_date" label="着工日" kind="date" />
              <TextField name="end_date" label="竣工日" kind="date" />
              <TextField name="contract_amount" label="契約金額（円）" kind="fold" />
              <SelectField name="status" label="状態" options={PROJECT_STATUS_OPTIONS} />
            </Fieldset>

            <fieldset className="space-y-3 rounded-md border border-gray-200 p-4">
              <legend className="px-1 text-sm font-bold text-gray-800">必要書類の判定に使う3つの質問</legend>
              <p className="text-xs text-gray-600">
                工事の［提出］タブで、元請がすること（施工体制台帳など）と、下請ごとに必要な書類を自動で判定するために使います。
                分からないときは「未設定」のままで構いません（それぞれの質問の下に、未設定のときの扱いを表示します）。
              </p>
              <ProjectConditionsFields
                idPrefix="pf"
                values={conditionTexts(values)}
                disabled={saving}
                onChange={(key: ProjectConditionKey, value: TriText) => set(key, value)}
              />
            </fieldset>

            <Fieldset legend="施工体制台帳の記載事項（元請として作成する場合）">
              <p className="md:col-span-2 text-xs text-gray-600">
                元請として施工体制台帳を作るときに印字する項目です（建設業法施行規則 第14条の2）。 下請として書類を出すだけなら、空欄のままで構いません。
              </p>
              <div className="md:col-span-2">
                <TextField name="client_address" label="発注者の住所" />
              </div>
              <div className="md:col-span-2">
                <h3 className="text-sm font-bold text-gray-800">契約営業所（元請契約）</h3>
                <p className="text-xs text-gray-500">発注者と請負契約を結んだ営業所</p>
              </div>
              <TextField name="contract_office_name" label="名称" srLabel="契約営業所（元請契約）の名称" placeholder="名称（例: 本店）" />
              <TextField name="contract_office_address" label="所在地" srLabel="契約営業所（元請契約）の所在地" placeholder="所在地" />
              {mainOffice && <p className="md:col-span-2 text-xs text-amber-800">自社情報の主たる営業所を初期値に入れています。違うときは直してください。</p>}
              <div className="md:col-span-2 flex flex-wrap items-end justify-between gap-2">
                <div>
                  <h3 className="text-sm font-bold text-gray-800">契約営業所（下請契約）</h3>
                  <p className="text-xs text-gray-500">下請負人と下請契約を結んだ営業所</p>
                </div>
                <button type="button" {...action('link')} onClick={sameAsContract}>
                  元請契約と同じにする
                </button>
              </div>
              <TextField name="subcontract_office_name" label="名称" srLabel="契約営業所（下請契約）の名称" placeholder="名称" />
              <TextField name="subcontract_office_address" label="所在地" srLabel="契約営業所（下請契約）の所在地" placeholder="所在地" />
            </Fieldset>
            <SubmitButtons editing={editing} saving={saving} onCancel={guard.requestClose} />
          </form>
        </MasterFieldsProvider>
        {guard.dialog}
      </section>
    </ScrollIntoView>
  );
}
