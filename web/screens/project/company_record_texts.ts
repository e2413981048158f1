// The texts of the company-record panel; every company name is shown as stored.
import { ui, type UiText } from '../../core/terminology';

/** The question before a project's record of a company is replaced by the company's current data. */
export function recordAgainQuestion(name: string, differences: number): UiText {
  return ui`${name} の、この工事の記録を、今の会社情報に置き換えます（${differences} 項目）。
これから作る書類には、置き換えた内容を刷ります。すでに作って渡した書類とは、内容が変わることがあります。
置き換える前に、自動で控え（バックアップ）を取ります。`;
}

export function recordedAgainToast(name: string): UiText {
  return ui`${name} の記録を、今の会社情報で記録し直しました`;
}
