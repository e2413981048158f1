// The confirmation text shown before a company is deleted.
import type { CompanyDeletionImpact } from './records';
import { joinUi, ui, type UiText } from '../core/terminology';

export function companyDeleteMessage(name: string, impact?: CompanyDeletionImpact | null): UiText {
  const lines: UiText[] = [ui`「${name}」を削除しますか？`, ui``];
  if (!impact) {
    lines.push(ui`所属する作業員・資格・アサイン情報も全て削除されます。`);
  } else {
    const parts: string[] = [];
    if (impact.workers > 0) parts.push(`作業員 ${impact.workers}名`);
    if (impact.qualifications > 0) parts.push(`その資格 ${impact.qualifications}件`);
    if (impact.requests > 0) parts.push(`提出依頼 ${impact.requests}件`);
    lines.push(parts.length > 0 ? ui`一緒に削除されるもの: ${parts.join('・')}` : ui`この会社に所属する作業員・資格・提出依頼はありません。`);
    if (impact.assignedProjects > 0) {
      lines.push(ui`${impact.assignedProjects}件の工事のアサインから外れます（持込機械・車両などの記録は残り、持ち込んだ会社は未指定になります）。`);
    }
    if (impact.workers > 0) {
      lines.push(ui``, ui`辞めた人だけを一覧から外したいときは、会社ではなく作業員の［編集］で［退職日］を入れてください（記録は残ります）。`);
    }
  }
  lines.push(ui``, ui`削除の直前の状態は自動バックアップに残ります（［設定とデータ］→［バックアップと復元］から戻せます）。`);
  return joinUi(lines, '\n');
}
