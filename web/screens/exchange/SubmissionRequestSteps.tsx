// The request-dependent parts of the subcontractor's side: the summary of a
// loaded request and the result of the gap check.
import { CheckCircle2 } from 'lucide-react';
import { todayIso } from '../../data/dates';
import { packageToIntake } from '../../exchange/package_intake';
import type { RequestDoc, SubmissionRequest } from '../../exchange/request_types';
import { pickRequestFile } from '../../exchange/request_workflow';
import { fixLocation, ledgerText, requestedDocsByLevel, submitToText } from '../../exchange/submission_page';
import { HEALTH_INSURANCE_MASK_NOTICE } from '../../rules/required_docs';
import { documentIssues } from '../../rules/return_checks';
import { CollectBadge, LevelBadge, LevelLegend } from '../ui/LevelBadges';
import { HintText } from '../ui/HintText';
import type { GapCheckView, RequestSteps } from './SubmissionSub';

const MASKED_PROOFS = new Set(['chief_engineer_proof', 'social_insurance_proof']);
const LEVELS = new Set<string>(['legal', 'conditional', 'prime']);
const COLLECTS = new Set<string>(['sheet', 'paper', 'instruction']);

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

function RequestSummary({ request }: { request: SubmissionRequest }) {
  const requester = request.requester ?? {};
  const contact = [text(requester.person), text(requester.phone)].filter((s) => s !== '');
  const ledgerYes = request.ledger?.status === 'yes';
  const submitTo = submitToText(request);
  const docs = requestedDocsByLevel(request);
  return (
    <div className="space-y-3 text-sm text-gray-800" data-request-summary>
      <div className="space-y-0.5">
        <p>
          依頼元：{text(requester.company_name)}
          {contact.length > 0 && `（担当 ${contact.join('／')}）`}
        </p>
        <p>
          提出期限：{text(request.due_date) || '—'}　提出先：{submitTo}
        </p>
        <p>施工体制台帳：{ledgerText(request)}</p>
      </div>
      {ledgerYes && (
        <div className="rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-amber-950">
          <p className="font-bold">元請からのお知らせ（施工体制台帳を作る工事です）</p>
          <p>
            ・作成建設業者：{text(request.prime?.company_name)}（{text(request.prime?.license_number)}）
          </p>
          <p>・再下請をしたときは、すぐに再下請負通知書を出してください。提出場所：{submitTo}</p>
          <p>・再下請先へも、この2点を書面で伝えてください。</p>
        </div>
      )}
      <LevelLegend />
      <ul className="divide-y divide-gray-100 rounded-md border border-gray-200 bg-white" aria-label="求められている書類">
        {docs.map((d: RequestDoc, i) => (
          <li key={`${d.key}-${i}`} className="space-y-0.5 px-3 py-2">
            <div className="flex flex-wrap items-center gap-2">
              {LEVELS.has(d.level) && <LevelBadge level={d.level} />}
              <span className="font-medium text-gray-900">{text(d.title)}</span>
              {COLLECTS.has(d.collect) && <CollectBadge collect={d.collect} />}
            </div>
            {text(d.condition) !== '' && <p className="text-xs text-gray-600">条件：{text(d.condition)}</p>}
            {text(d.what) !== '' && <p className="text-xs text-gray-700">{text(d.what)}</p>}
          </li>
        ))}
      </ul>
    </div>
  );
}

function CheckResult({ result }: { result: GapCheckView }) {
  const masked = result.paper.some((p) => MASKED_PROOFS.has(p.key));
  return (
    <div className="space-y-3 text-sm" data-check-result>
      {result.issues.length === 0 ? (
        <p role="status" className="flex items-center gap-1.5 font-bold text-green-800">
          <CheckCircle2 className="h-4 w-4" aria-hidden />
          記入漏れはありません
        </p>
      ) : (
        <div className="space-y-2">
          <p role="status" className="font-bold text-red-800">
            記入漏れ {result.issues.length} 項目
          </p>
          <div className="max-h-96 overflow-auto rounded-md border border-gray-200">
            <table className="w-full text-left text-sm">
              <thead className="sticky top-0 bg-gray-100 text-xs text-gray-700">
                <tr>
                  <th scope="col" className="px-3 py-2">
                    書類
                  </th>
                  <th scope="col" className="px-3 py-2">
                    誰の・何が足りないか
                  </th>
                  <th scope="col" className="px-3 py-2">
                    直す場所
                  </th>
                </tr>
              </thead>
              <tbody className="divide-y divide-gray-100">
                {result.issues.map((issue, i) => (
                  <tr key={i}>
                    <td className="px-3 py-1.5">{issue.docTitle || issue.doc}</td>
                    <td className="px-3 py-1.5">{`${issue.target}：${issue.item}`}</td>
                    <td className="px-3 py-1.5">{fixLocation(issue.doc)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
          <HintText>作業員・会社で直したら、この画面に戻って「記入漏れを確認する」をもう一度押します（入力中の内容は残ります）。</HintText>
        </div>
      )}
      {result.paper.length > 0 && (
        <div className="space-y-1 rounded-md border border-gray-200 bg-gray-50 px-3 py-2">
          <p className="font-bold text-gray-900">書類・写しで別に渡すもの（{result.paper.length}件。元請の「提出書類チェックリスト」と同じ一覧です）</p>
          <ul>
            {result.paper.map((p, i) => (
              <li key={`${p.key}-${i}`}>□ {p.title}</li>
            ))}
          </ul>
          {masked && <p className="text-xs text-gray-700">※ {HEALTH_INSURANCE_MASK_NOTICE}</p>}
        </div>
      )}
      {result.notices.map((n, i) => (
        <p key={i} className="text-xs text-gray-700">
          ※ {n}
        </p>
      ))}
    </div>
  );
}

export const REQUEST_STEPS: RequestSteps = {
  pickRequest: async () => (await pickRequestFile())?.request ?? null,
  checkGaps: (request, pkg) => {
    // No paper receipts exist on this side: everything to hand over on paper is listed.
    const r = documentIssues(request, packageToIntake(pkg), [], todayIso());
    return { issues: r.issues, paper: r.paperPending.map((p) => ({ key: p.key, title: p.title })), notices: r.notices };
  },
  RequestSummary,
  CheckResult,
};
